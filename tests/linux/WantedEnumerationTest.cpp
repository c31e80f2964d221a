// The walk for what a caller wants (an identifier, a path): the same interfaces as the whole
// walk gives, with the same IDs and in the same order, and no file of an interface that cannot
// be wanted read beyond its HID device's uevent.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <gtest/gtest.h>

#include "FakeSysfs.h"
#include "linux/FirstIdMatch.h"
#include "linux/HidrawEnumerator.h"
#include "linux/UniqueFd.h"

namespace {

using VexoLib::platform::HidWanted;
using VexoLib::platform::linux_backend::FirstIdCanContain;
using VexoLib::platform::linux_backend::HidrawEnumerator;
using VexoLib::platform::linux_backend::HidrawInterface;
using VexoLib::platform::linux_backend::UniqueFd;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Opens of files in the folders watched, as inotify tells them.
class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  void Watch(const std::filesystem::path& folder) {
    ASSERT_GE(::inotify_add_watch(fd_.Get(), folder.c_str(), IN_OPEN), 0) << folder;
  }
  // How many opens came since the last call.
  int Opens() {
    int opens = 0;
    std::array<char, 4096> buffer{};
    for (ssize_t n = 0; (n = ::read(fd_.Get(), buffer.data(), buffer.size())) > 0;) {
      for (ssize_t at = 0; at < n;) {
        inotify_event event{};
        std::copy_n(buffer.data() + at, sizeof event, reinterpret_cast<char*>(&event));
        if ((event.mask & IN_OPEN) != 0) ++opens;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    return opens;
  }

 private:
  UniqueFd fd_;
};

// A machine's worth of HID devices: the bridge on USB, a receiver with two interfaces, a USB
// device whose revision and interface number are the only way to tell it, and one on I2C.
class WantedEnumerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridgeUsb = sys.UsbDevice("1-2", "0100", " 1");
    dir.Write(bridgeUsb / "serial", "VX0001\n");
    Node(sys.UsbInterface(bridgeUsb, "00"), "hidraw2", "0003:000004D8:0000F1C5");
    receiverUsb = sys.UsbDevice("1-1", "1211", " 2");
    receiverInterface = sys.UsbInterface(receiverUsb, "00");
    Node(receiverInterface, "hidraw0", "0003:0000046D:0000C52B");
    Node(sys.UsbInterface(receiverUsb, "01"), "hidraw1", "0003:0000046D:0000C52B");
    const auto other = sys.UsbDevice("1-3", "01a3", " 3");
    Node(sys.UsbInterface(other, "02"), "hidraw4", "0003:00001234:00005678");
    Node("sys/devices/platform/i2c-1/i2c-ELAN0001:00", "hidraw3", "0018:000004F3:00003282");
  }
  void Node(const std::filesystem::path& parent, const std::string& node, const std::string& hidId) const {
    sys.Hidraw(parent, hidId.substr(5) + "." + node, FakeSysfs::HidUevent(hidId), node, FakeSysfs::NodeUevent(node));
  }
  [[nodiscard]] HidrawEnumerator Enumerator() const { return {sys.Root().string(), "/dev"}; }

  TempDir dir;
  FakeSysfs sys{dir};
  std::filesystem::path bridgeUsb;
  std::filesystem::path receiverUsb;
  std::filesystem::path receiverInterface;
};

void ExpectSame(const std::vector<HidrawInterface>& got, const std::vector<HidrawInterface>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].path, expected[i].path);
    EXPECT_EQ(got[i].hardwareIds, expected[i].hardwareIds);
  }
}

// Whatever the identifier, the walk for it keeps exactly the interfaces of the whole walk whose
// first hardware ID contains it, the revision and the interface number included.
TEST_F(WantedEnumerationTest, KeepsEveryInterfaceWhoseFirstIdContainsTheIdentifier) {
  const auto all = Enumerator().Enumerate();
  ASSERT_EQ(all.size(), 5U);
  for (const std::string id : {"Vid_04d8&Pid_f1c5", "vid_046d", "PID_C52B&REV_1211&MI_01", "&MI_0", "REV_01A3",
                               "5678&rev_01a3&mi_02", "3&M", "", "hid", "HID_DEVICE", "VID_04F3&PID_3282",
                               "VID_04D8&PID_F1C5&REV_0200", "zz"}) {
    SCOPED_TRACE(id);
    std::vector<HidrawInterface> expected;
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected), [&](const HidrawInterface& iface) {
      return Lower(iface.hardwareIds.front()).find(Lower(id)) != std::string::npos;
    });
    ExpectSame(Enumerator().Enumerate(HidWanted{id, {}}), expected);
  }
}

TEST_F(WantedEnumerationTest, ReadsNoMoreThanTheHidUeventOfAnInterfaceThatCannotMatch) {
  OpenWatch watch;
  const auto receiverNode = std::filesystem::read_symlink(sys.Root() / "class/hidraw/hidraw0");
  for (const auto& folder : {dir.Path() / receiverUsb, dir.Path() / receiverInterface, receiverNode}) watch.Watch(folder);
  // The watch sees the reads of the whole walk...
  ASSERT_EQ(Enumerator().Enumerate().size(), 5U);
  ASSERT_GT(watch.Opens(), 0);
  // ...and none of the walk for the bridge.
  const auto found = Enumerator().Enumerate(HidWanted{"vid_04d8&pid_f1c5", {}});
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].hardwareIds.front(), "HID\\VID_04D8&PID_F1C5&REV_0100");
  EXPECT_EQ(watch.Opens(), 0);
}

TEST_F(WantedEnumerationTest, APathIsLookedUpByItsOwnEntryAlone) {
  OpenWatch watch;
  watch.Watch(std::filesystem::read_symlink(sys.Root() / "class/hidraw/hidraw0"));
  watch.Watch(std::filesystem::read_symlink(sys.Root() / "class/hidraw/hidraw3"));
  const auto found = Enumerator().Enumerate(HidWanted{{}, "/dev/hidraw2"});
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].hardwareIds.front(), "HID\\VID_04D8&PID_F1C5&REV_0100");
  EXPECT_EQ(watch.Opens(), 0);
  // With an identifier as well, both must fit.
  EXPECT_EQ(Enumerator().Enumerate(HidWanted{"vid_04d8", "/dev/hidraw2"}).size(), 1U);
  EXPECT_TRUE(Enumerator().Enumerate(HidWanted{"vid_046d", "/dev/hidraw2"}).empty());
  EXPECT_TRUE(Enumerator().Enumerate(HidWanted{{}, "/dev/hidraw9"}).empty());
  EXPECT_TRUE(Enumerator().Enumerate(HidWanted{{}, "/elsewhere/hidraw2"}).empty());
}

// An entry named otherwise than its node is still found by its DEVNAME, by the whole walk.
TEST_F(WantedEnumerationTest, ANodeNamedOtherwiseThanItsEntryIsFoundAllTheSame) {
  const auto usb = sys.UsbDevice("1-4", "0300", " 1");
  dir.Write(usb / "serial", "VX0004 \n");
  sys.Hidraw(sys.UsbInterface(usb, "00"), "0003:04D8:F1C5.0009", FakeSysfs::HidUevent("0003:000004D8:0000F1C5"),
             "hidraw7", FakeSysfs::NodeUevent("vexo/bridge"));
  const auto found = Enumerator().Enumerate(HidWanted{{}, "/dev/vexo/bridge"});
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].name, "hidraw7");
  EXPECT_EQ(found[0].hardwareIds.front(), "HID\\VID_04D8&PID_F1C5&REV_0300");

  const auto identity = Enumerator().Identity("/dev/vexo/bridge");
  EXPECT_EQ(identity.location, "1-4");
  EXPECT_EQ(identity.serialNumber, "VX0004");
}

TEST_F(WantedEnumerationTest, IdentityTellsThePortAndTheSerial) {
  const auto bridge = Enumerator().Identity("/dev/hidraw2");
  EXPECT_EQ(bridge.location, "1-2");
  EXPECT_EQ(bridge.serialNumber, "VX0001");
  const auto receiver = Enumerator().Identity("/dev/hidraw1");
  EXPECT_EQ(receiver.location, "1-1");
  EXPECT_EQ(receiver.serialNumber, "");
  const auto i2c = Enumerator().Identity("/dev/hidraw3");
  EXPECT_EQ(i2c.location, "");
  EXPECT_EQ(Enumerator().Identity("/dev/hidraw9").location, "");
}

// Never too few candidates: every piece of every first ID that a revision and an interface
// number can make is judged possible from the vendor and product alone.
TEST(FirstIdMatch, EveryPieceOfARealFirstIdCanBeContained) {
  const std::string base = "HID\\VID_04D8&PID_F1C5";
  for (const std::string tail : {"", "&REV_0100", "&REV_FFFFFFFF", "&REV_0100&MI_00", "&REV_12345678&MI_ABCDEF01"}) {
    const std::string id = base + tail;
    for (std::size_t at = 0; at <= id.size(); ++at) {
      for (std::size_t length = 0; at + length <= id.size(); ++length) {
        const std::string piece = id.substr(at, length);
        EXPECT_TRUE(FirstIdCanContain(base, piece)) << piece;
        EXPECT_TRUE(FirstIdCanContain(base, Lower(piece))) << piece;
      }
    }
  }
}

TEST(FirstIdMatch, TextThatNoFirstIdOfTheDeviceHoldsIsRefused) {
  const std::string_view base = "HID\\VID_046D&PID_C52B";
  for (const std::string_view wanted : {"Vid_04d8&Pid_f1c5", "HID_DEVICE", "VID_046D&PID_C52C",
                                        "C52B&REV_00000000&MI_000000000", "HID\\VID_046D&PID_C52B "}) {
    EXPECT_FALSE(FirstIdCanContain(base, wanted)) << wanted;
  }
}

}  // namespace
