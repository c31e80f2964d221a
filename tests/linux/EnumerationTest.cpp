// Enumeration of hidraw interfaces from sysfs trees shaped as the kernel presents them.
#include <sys/stat.h>

#include <cctype>
#include <ostream>

#include <gtest/gtest.h>

#include "FakeSysfs.h"
#include "linux/HidrawEnumerator.h"

namespace {

using VexoLib::platform::linux_backend::HidrawInterface;
using VexoLib::platform::linux_backend::HidrawEnumerator;
using Ids = std::vector<std::string>;

// Bus, vendor and product as HID_ID gives them, the last two padded to eight hex digits; the IDs
// expected below keep the last four, so 000004D8 becomes VID_04D8.
const std::string kVexo = "0003:000004D8:0000F1C5";

class EnumerationTest : public ::testing::Test {
 protected:
  // The sysfs root lies in the temporary folder, while "/dev" is the real one. No test puts a node
  // there: the paths expected below are built from this prefix and DEVNAME.
  std::vector<HidrawInterface> Enumerate() const {
    return HidrawEnumerator(sys.Root().string(), "/dev").Enumerate();
  }
  // The folder's name says 04D8:F1C5 whatever `hidId` is, so a test that passes other IDs also
  // shows that they come from the uevent and not from the name. The node at its end keeps folders
  // below one parent apart.
  void AddNode(const std::filesystem::path& parent, const std::string& node,
               const std::string& hidId = kVexo) const {
    sys.Hidraw(parent, "0003:04D8:F1C5." + node, FakeSysfs::HidUevent(hidId), node,
               FakeSysfs::NodeUevent(node));
  }

  // Must stay ahead of `sys`, which holds a reference to it.
  TempDir dir;
  FakeSysfs sys{dir};
};

TEST_F(EnumerationTest, UsbDeviceWithOneInterfaceGetsItsRevisionAndTheNodePath) {
  // The root hub above has the revision 0606, so REV_0100 below proves that the search stops at
  // the device itself. A single interface adds no MI_ part.
  const auto usb = sys.UsbDevice("1-1", "0100", " 1");
  AddNode(sys.UsbInterface(usb, "00"), "hidraw0");

  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].path, "/dev/hidraw0");
  EXPECT_EQ(found[0].hardwareIds,
            (Ids{"HID\\VID_04D8&PID_F1C5&REV_0100", "HID\\VID_04D8&PID_F1C5", "HID_DEVICE"}));
}

TEST_F(EnumerationTest, InterfacesOfACompositeDeviceCarryTheirInterfaceNumber) {
  // Two interfaces bring in the MI_ part; the revision's lower-case a3 has to come out as A3.
  const auto usb = sys.UsbDevice("1-2", "01a3", " 2");
  AddNode(sys.UsbInterface(usb, "00"), "hidraw1", "0003:0000046D:0000C52B");
  AddNode(sys.UsbInterface(usb, "01"), "hidraw2", "0003:0000046D:0000C52B");

  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0].hardwareIds[0], "HID\\VID_046D&PID_C52B&REV_01A3&MI_00");
  EXPECT_EQ(found[1].hardwareIds[0], "HID\\VID_046D&PID_C52B&REV_01A3&MI_01");
  EXPECT_EQ(found[1].hardwareIds[1], "HID\\VID_046D&PID_C52B&MI_01");
}

TEST_F(EnumerationTest, DeviceWithoutUsbParentGetsVendorAndProductOnly) {
  AddNode("sys/devices/virtual/misc/uhid", "hidraw0", "0005:000004D8:0000F1C5");
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].hardwareIds, (Ids{"HID\\VID_04D8&PID_F1C5", "HID_DEVICE"}));
}

TEST_F(EnumerationTest, InterfacesComeInTheOrderOfTheirHidrawNumber) {
  // Added out of order, and with a 10 that sorting by text would put between 1 and 2.
  for (const char* node : {"hidraw10", "hidraw2", "hidraw1"}) {
    AddNode("sys/devices/virtual/misc/uhid", node);
  }
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 3U);
  EXPECT_EQ(found[0].name, "hidraw1");
  EXPECT_EQ(found[1].name, "hidraw2");
  EXPECT_EQ(found[2].name, "hidraw10");
}

// Layouts that keep the node's folder in the class itself: its device link leads to the HID
// device, and the USB device above it is found all the same.
TEST_F(EnumerationTest, ClassEntryThatIsAFolderIsFollowedThroughItsDeviceLink) {
  const auto usb = sys.UsbDevice("1-3", "0200", " 1");
  AddNode(sys.UsbInterface(usb, "00"), "hidraw4");
  const auto entry = sys.Root() / "class" / "hidraw" / "hidraw4";
  // Read before the link goes, as it is the way to the node's folder, which itself stays. Two
  // levels up from <hid>/hidraw/hidraw4 is the HID device that the new `device` link must name.
  const auto nodeDir = std::filesystem::read_symlink(entry);
  std::filesystem::remove(entry);
  std::filesystem::create_directory(entry);
  std::filesystem::copy_file(nodeDir / "uevent", entry / "uevent");
  std::filesystem::create_directory_symlink(nodeDir.parent_path().parent_path(), entry / "device");

  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].hardwareIds[0], "HID\\VID_04D8&PID_F1C5&REV_0200");
}

TEST_F(EnumerationTest, NoHidrawClassMeansNoInterface) { EXPECT_TRUE(Enumerate().empty()); }

// Each case is one node beside a good one: the bad entry is left out, the good one stays.
struct BadEntry {
  const char* what;
  std::string hidUevent;
  std::string nodeUevent;
};

// By what it is, so that the test's name stays the same from build to build.
void PrintTo(const BadEntry& entry, std::ostream* out) { *out << entry.what; }

// Takes WithParamInterface, not TestWithParam: the fixture already derives from testing::Test, and
// a second such base would be ambiguous.
class BadEntryTest : public EnumerationTest, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(BadEntryTest, IsLeftOutWithoutDisturbingTheOthers) {
  AddNode("sys/devices/virtual/misc/uhid", "hidraw0");
  // The class entry is hidraw1 in every case, so just the text of the two uevents can get it left
  // out.
  sys.Hidraw("sys/devices/virtual/misc/uhid", "bad", GetParam().hidUevent, "hidraw1",
             GetParam().nodeUevent);
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].name, "hidraw0");
}

// Each case spoils one uevent and keeps the other well-formed, save the binary one, which spoils
// both; its length of 10 is given so that the text does not end at the NUL inside it.
INSTANTIATE_TEST_SUITE_P(
    Entries, BadEntryTest,
    ::testing::Values(
        BadEntry{"no HID_ID", "DRIVER=hid-generic\nHID_NAME=x\n", FakeSysfs::NodeUevent("hidraw1")},
        BadEntry{"HID_ID with two fields", "HID_ID=0003:000004D8\n", FakeSysfs::NodeUevent("hidraw1")},
        BadEntry{"HID_ID not hexadecimal", "HID_ID=0003:0000zzzz:0000F1C5\n",
                 FakeSysfs::NodeUevent("hidraw1")},
        BadEntry{"HID_ID with too many digits", "HID_ID=0003:1234567890:0000F1C5\n",
                 FakeSysfs::NodeUevent("hidraw1")},
        BadEntry{"no DEVNAME", FakeSysfs::HidUevent(kVexo), "MAJOR=241\n"},
        BadEntry{"DEVNAME leaving /dev", FakeSysfs::HidUevent(kVexo), "DEVNAME=../etc/passwd\n"},
        BadEntry{"absolute DEVNAME", FakeSysfs::HidUevent(kVexo), "DEVNAME=/etc/passwd\n"},
        BadEntry{"DEVNAME naming the folder itself", FakeSysfs::HidUevent(kVexo), "DEVNAME=./.\n"},
        BadEntry{"binary uevent", std::string("HID_ID\0=\xff\xfe", 10), std::string(64, '\0')},
        // HID_ID only past the attribute limit: never read, so not there.
        BadEntry{"HID_ID past the limit", std::string(5000, 'x') + "\nHID_ID=" + kVexo + "\n",
                 FakeSysfs::NodeUevent("hidraw1")}),
    [](const auto& param) {
      // GoogleTest takes only letters, digits and underscores in such names: "no HID_ID" becomes
      // "no_HID_ID". Two cases must not turn into the same name.
      std::string name = param.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
      return name;
    });

TEST_F(EnumerationTest, UeventThatIsAFifoIsNotWaitedFor) {
  AddNode("sys/devices/virtual/misc/uhid", "hidraw0");
  const auto hid = dir.Path() / "sys/devices/virtual/misc/uhid/0003:04D8:F1C5.hidraw0/uevent";
  // The regular file has to go first, since mkfifo fails on a path that exists. Opening a FIFO to
  // read normally blocks until a writer comes, and none does here, so a plain open would hang the
  // test.
  std::filesystem::remove(hid);
  ASSERT_EQ(::mkfifo(hid.c_str(), 0600), 0);
  EXPECT_TRUE(Enumerate().empty());
}

// A key is the whole name before "=": a longer key that begins with it, listed first, is
// another key and leaves the value to the real one.
TEST_F(EnumerationTest, KeysThatOnlyBeginWithTheWantedOneAreOtherKeys) {
  const std::string parent = "sys/devices/virtual/misc/uhid";
  // The decoys hold valid values of their own, so a match by prefix would show as 046D or hidraw9
  // instead of dropping the entry.
  sys.Hidraw(parent, "a", "HID_IDX=0003:0000046D:0000C52B\nHID_ID=" + kVexo + "\n", "hidraw1",
             FakeSysfs::NodeUevent("hidraw1"));
  sys.Hidraw(parent, "b", FakeSysfs::HidUevent(kVexo), "hidraw2", "DEVNAMES=hidraw9\nDEVNAME=hidraw2\n");

  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 2U) << "HID_IDX is not HID_ID";
  EXPECT_EQ(found[0].path, "/dev/hidraw1");
  EXPECT_EQ(found[0].hardwareIds, (Ids{"HID\\VID_04D8&PID_F1C5", "HID_DEVICE"}));
  EXPECT_EQ(found[1].path, "/dev/hidraw2") << "DEVNAMES is not DEVNAME";
}

TEST_F(EnumerationTest, UeventWithoutFinalLineFeedStillGivesItsLastValue) {
  // Both files end right after the wanted value, so it must run to the end of the text where no
  // line feed closes it.
  sys.Hidraw("sys/devices/virtual/misc/uhid", "x", "HID_ID=" + kVexo, "hidraw4", "DEVNAME=hidraw4");
  const auto found = Enumerate();
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].path, "/dev/hidraw4");
}

}  // namespace
