// Discovery and Init through the real SetupAPI and kernel32, against the two virtual HID
// devices that Wine presents: a mouse (vendor 845E, product 0001) and a keyboard (0002).
// Finding them proves the run-time bindings and the record sizes; their device paths prove
// that the detail record is read where the system wrote it.
#include <gtest/gtest.h>

#include <string>

#include "DeviceOps.h"
#include "RecordedMessageBox.h"
#include "Utf16.h"
#include "vexolib/VexoDevice.h"

namespace VexoLib::testing {
namespace {

constexpr const char* kUpdaterId = "Vid_04d8&Pid_f1c5";
constexpr const char* kVirtualMouseId = "Vid_845e&Pid_0001";
constexpr const char* kVirtualKeyboardId = "VID_845E&PID_0002";
constexpr const char* kHidInterfaceClass = "{4d1e55b2-f16f-11cf-88cb-001111000030}";

struct SearchResult {
  std::int32_t found;
  std::string path;  // lower case; "<none>" when no record was stored
};

SearchResult Search(const std::string& id) {
  VexoDevice device;
  auto& d = DeviceAccess::Of(device);
  d.device_id = id;
  SearchResult result{CheckIfPresentAndGetUSBDevicePath(d), "<none>"};
  if (d.DetailedInterfaceDataStructure) {
    result.path = platform::Utf16ToUtf8(d.DetailedInterfaceDataStructure->DevicePath());
    for (char& c : result.path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

TEST(HidDiscoveryOnWine, TheUpdatersIdentifierFindsNothing) {
  const auto result = Search(kUpdaterId);
  EXPECT_EQ(result.found, 0);
  EXPECT_EQ(result.path, "<none>");
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST(HidDiscoveryOnWine, EachVirtualDeviceIsFoundWithItsOwnDevicePath) {
  const auto mouse = Search(kVirtualMouseId);
  ASSERT_EQ(mouse.found, 1);
  EXPECT_EQ(mouse.path.rfind("\\\\?\\hid#vid_845e&pid_0001#", 0), 0U) << mouse.path;
  EXPECT_NE(mouse.path.find(kHidInterfaceClass), std::string::npos) << mouse.path;

  // The second interface: the interface and device records of one index belong together.
  const auto keyboard = Search(kVirtualKeyboardId);
  ASSERT_EQ(keyboard.found, 1);
  EXPECT_EQ(keyboard.path.rfind("\\\\?\\hid#vid_845e&pid_0002#", 0), 0U) << keyboard.path;
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST(HidDiscoveryOnWine, InitOnTheVirtualMouseEndsUnusableNotAttached) {
  VexoDevice device;
  EXPECT_FALSE(device.Init(kVirtualMouseId, nullptr));
  const auto& d = DeviceAccess::Of(device);
  EXPECT_EQ(d.AttachedState, 0);
  EXPECT_EQ(d.AttachedButBroken, 1);
  EXPECT_FALSE(device.IsDeviceAttached());
  // Found and opened, but a mouse does not answer the target-information query.
  EXPECT_EQ(device.DeviceLastError(), 6);
  EXPECT_TRUE(device.Final());
  EXPECT_TRUE(MessageBoxTexts().empty());
}

}  // namespace
}  // namespace VexoLib::testing
