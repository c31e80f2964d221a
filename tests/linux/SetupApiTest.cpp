// The SetupDi calls over a snapshot, used the way discovery uses them.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform.h"
#include "linux/DeviceInfoSets.h"

namespace {

using namespace VexoLib::platform;
using linux_backend::HidInterface;

// Runs the set-up calls against a fresh two-interface snapshot that the fixture registers before
// each test and destroys afterwards. A set handle leads to records fetched by index, and those
// records are then passed on to read hardware IDs or the node path. Variable-length data is
// fetched in two steps: a call without a buffer reports the size in bytes, then a second call
// fills a buffer of that size. Failures show as FALSE plus a GetLastError code, which is read
// straight after the failing call.
constexpr GUID kHid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr DWORD kInvalidUserBuffer = 1784;

class SetupApiTest : public ::testing::Test {
 protected:
  // The order matters, since tests address these by index: 0 is hidraw0, 1 is hidraw3, and 2 is
  // the first index past the end.
  void SetUp() override {
    set = linux_backend::AddDeviceInfoSet(
        {HidInterface{"hidraw0", "/dev/hidraw0", {"HID\\VID_046D&PID_C52B&MI_00", "HID_DEVICE"}},
         HidInterface{"hidraw3", "/dev/hidraw3",
                      {"HID\\VID_04D8&PID_F1C5&REV_0100", "HID\\VID_04D8&PID_F1C5", "HID_DEVICE"}}});
  }
  void TearDown() override { SetupDiDestroyDeviceInfoListUM(set); }

  // cbSize has to be set before the call, which refuses a record of another size. EXPECT is used
  // because ASSERT returns without a value and cannot compile in a function that returns one.
  SP_DEVICE_INTERFACE_DATA Interface(DWORD index) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = kInterfaceDataCbSize;
    EXPECT_EQ(SetupDiEnumDeviceInterfacesUM(set, nullptr, &kHid, index, &data), TRUE);
    return data;
  }
  SP_DEVINFO_DATA Info(DWORD index) {
    SP_DEVINFO_DATA data{};
    data.cbSize = kDevInfoDataCbSize;
    EXPECT_EQ(SetupDiEnumDeviceInfoUM(set, index, &data), TRUE);
    return data;
  }

  HDEVINFO set = nullptr;
};

TEST_F(SetupApiTest, ListEndsWithNoMoreItems) {
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kInterfaceDataCbSize;
  EXPECT_EQ(SetupDiEnumDeviceInterfacesUM(set, nullptr, &kHid, 2, &data), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  SP_DEVINFO_DATA info{};
  info.cbSize = kDevInfoDataCbSize;
  EXPECT_EQ(SetupDiEnumDeviceInfoUM(set, 2, &info), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

TEST_F(SetupApiTest, RecordsWithAWrongCbSizeAreRefused) {
  SP_DEVICE_INTERFACE_DATA data{};
  // Subtracting from the sum picks whichever of 28 and 32 is not in use: 28 gives 32, and 32 gives
  // 28.
  data.cbSize = 28 + 32 - kInterfaceDataCbSize;  // the other build's size
  EXPECT_EQ(SetupDiEnumDeviceInterfacesUM(set, nullptr, &kHid, 0, &data), FALSE);
  EXPECT_EQ(GetLastError(), kInvalidUserBuffer);
  SP_DEVINFO_DATA info{};
  info.cbSize = 0;
  EXPECT_EQ(SetupDiEnumDeviceInfoUM(set, 0, &info), FALSE);
  EXPECT_EQ(GetLastError(), kInvalidUserBuffer);

  // A valid interface record leaves the detail record's cbSize as the only thing wrong in the call
  // below.
  auto iface = Interface(0);
  std::vector<BYTE> block(64, 0);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
  detail->cbSize = 14 - kDetailDataCbSize;  // 6 where 8 is right, and the other way round
  EXPECT_EQ(SetupDiGetDeviceInterfaceDetailUM(set, &iface, detail, 64, nullptr, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), kInvalidUserBuffer);
}

TEST_F(SetupApiTest, HardwareIdsAreAMultiStringWithTheBuiltIdFirst) {
  auto info = Info(1);
  DWORD required = 0;
  EXPECT_EQ(SetupDiGetDeviceRegistryPropertyUM(set, &info, SPDRP_HARDWAREID, nullptr, nullptr, 0,
                                               &required),
            FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The separators are appended as characters because a zero inside a literal would end the string
  // there. The last one is the extra terminator that closes the list.
  const std::u16string expected =
      std::u16string(u"HID\\VID_04D8&PID_F1C5&REV_0100") + u'\0' + u"HID\\VID_04D8&PID_F1C5" +
      u'\0' + u"HID_DEVICE" + u'\0' + u'\0';
  // The size counts bytes, not characters: 31 + 22 + 11 + 1 = 65 UTF-16 units, so 130 bytes.
  ASSERT_EQ(required, expected.size() * 2);

  std::vector<BYTE> buffer(required);
  DWORD type = 0;
  ASSERT_EQ(SetupDiGetDeviceRegistryPropertyUM(set, &info, SPDRP_HARDWAREID, &type, buffer.data(),
                                               required, nullptr),
            TRUE);
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), required), 0);

  // One byte short is refused, even though only the closing terminator would be cut.
  EXPECT_EQ(SetupDiGetDeviceRegistryPropertyUM(set, &info, SPDRP_HARDWAREID, nullptr, buffer.data(),
                                               required - 1, nullptr),
            FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(SetupApiTest, DetailRecordHoldsTheNodePathFromByteFour) {
  auto iface = Interface(1);
  DWORD required = 0;
  EXPECT_EQ(SetupDiGetDeviceInterfaceDetailUM(set, &iface, nullptr, 0, &required, nullptr), FALSE);
  const std::u16string path = u"/dev/hidraw3";
  // The 12 characters of the path and its terminator take 26 bytes after the offset.
  ASSERT_EQ(required, kDetailPathOffset + (path.size() + 1) * 2);

  // The non-zero fill means the terminator checked below must have been written by the call.
  std::vector<BYTE> block(required, 0xAA);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
  // This is the size of the fixed record, not of the whole block, which is passed separately.
  detail->cbSize = kDetailDataCbSize;
  EXPECT_EQ(SetupDiGetDeviceInterfaceDetailUM(set, &iface, detail, required - 1, nullptr, nullptr),
            FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_EQ(SetupDiGetDeviceInterfaceDetailUM(set, &iface, detail, required, nullptr, nullptr), TRUE);
  std::u16string got(path.size() + 1, u'?');
  std::memcpy(got.data(), block.data() + kDetailPathOffset, got.size() * 2);
  EXPECT_EQ(got, path + u'\0');
}

TEST_F(SetupApiTest, ASetIsDestroyedOnceAndIsNoKernelHandle) {
  EXPECT_EQ(CloseHandle(set), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A separate set is used so that the double destroy leaves the fixture's set for TearDown.
  HDEVINFO other = linux_backend::AddDeviceInfoSet({});
  EXPECT_EQ(SetupDiDestroyDeviceInfoListUM(other), TRUE);
  EXPECT_EQ(SetupDiDestroyDeviceInfoListUM(other), FALSE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kInterfaceDataCbSize;
  // A destroyed set is an invalid handle, whereas a live but empty one reports
  // ERROR_NO_MORE_ITEMS.
  EXPECT_EQ(SetupDiEnumDeviceInterfacesUM(other, nullptr, &kHid, 0, &data), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SetupApiTest, OtherClassGivesAnEmptySetAndWrongFlagsNone) {
  const GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  HDEVINFO empty = SetupDiGetClassDevsUM(&other, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kInterfaceDataCbSize;
  EXPECT_EQ(SetupDiEnumDeviceInterfacesUM(empty, nullptr, &kHid, 0, &data), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(SetupDiDestroyDeviceInfoListUM(empty), TRUE);
  // Even the HID class yields no set without DIGCF_DEVICEINTERFACE, so nothing has to be destroyed
  // here.
  EXPECT_EQ(SetupDiGetClassDevsUM(&kHid, nullptr, nullptr, DIGCF_PRESENT), InvalidHandle());
}

}  // namespace
