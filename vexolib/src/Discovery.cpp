// Finds the Vexo device among the present HID interfaces by the first ID of each interface's
// hardware-ID property, and keeps the detail record that holds its device path.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "../platform/Platform.h"
#include "../platform/Utf16.h"
#include "DeviceOps.h"
#include "text/InvariantCase.h"

namespace VexoLib {

using namespace platform;

namespace {

constexpr std::uint32_t kPassLimit = 10'000'000;

// The device information set, destroyed on every way out of the search.
class DeviceInfoList {
 public:
  DeviceInfoList()
      : set_(SetupDiGetClassDevsUM(&InterfaceClassGuid, nullptr, nullptr,
                                   DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
  ~DeviceInfoList() {
    try {
      SetupDiDestroyDeviceInfoListUM(set_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): nothing is left to do with a lost set
    }
  }
  DeviceInfoList(const DeviceInfoList&) = delete;
  DeviceInfoList& operator=(const DeviceInfoList&) = delete;
  [[nodiscard]] HDEVINFO Get() const { return set_; }

 private:
  HDEVINFO set_;
};

struct FreeBlock {
  void operator()(BYTE* p) const { std::free(p); }
};

enum class IdRead { Ok, OutOfMemory };

// The first hardware ID of the element, read from a buffer of exactly the size the platform
// asked for and never past it, whatever it holds.
IdRead FirstHardwareId(HDEVINFO set, SP_DEVINFO_DATA& info, std::u16string& id) {
  DWORD required = 0;
  SetupDiGetDeviceRegistryPropertyUM(set, &info, SPDRP_HARDWAREID, nullptr, nullptr, 0, &required);
  // Zero-filled: a property that could not be read then holds no ID rather than old heap bytes.
  std::unique_ptr<BYTE, FreeBlock> buffer(
      static_cast<BYTE*>(std::calloc(required == 0 ? 1 : required, 1)));
  if (!buffer) return IdRead::OutOfMemory;
  SetupDiGetDeviceRegistryPropertyUM(set, &info, SPDRP_HARDWAREID, nullptr, buffer.get(), required,
                                     nullptr);
  id.clear();
  for (DWORD at = 0; at + 1 < required; at += 2) {
    char16_t unit = 0;
    std::memcpy(&unit, buffer.get() + at, sizeof unit);
    if (unit == u'\0') break;
    id.push_back(unit);
  }
  return IdRead::Ok;
}

std::int32_t Search(State& d) {
  const std::u16string wanted = LowerInvariant(Utf8ToUtf16(d.device_id));
  DeviceInfoList list;
  SP_DEVICE_INTERFACE_DATA interfaceData{};
  SP_DEVINFO_DATA deviceInfo{};
  DWORD index = 0;
  for (std::uint32_t pass = 0;;) {
    interfaceData.cbSize = kInterfaceDataCbSize;
    if (SetupDiEnumDeviceInterfacesUM(list.Get(), nullptr, &InterfaceClassGuid, index,
                                      &interfaceData) == FALSE) {
      return 0;
    }
    deviceInfo.cbSize = kDevInfoDataCbSize;
    SetupDiEnumDeviceInfoUM(list.Get(), index, &deviceInfo);

    std::u16string hardwareId;
    if (FirstHardwareId(list.Get(), deviceInfo, hardwareId) == IdRead::OutOfMemory) return 0;

    if (LowerInvariant(hardwareId).find(wanted) != std::u16string::npos) {
      DWORD required = 0;
      SetupDiGetDeviceInterfaceDetailUM(list.Get(), &interfaceData, nullptr, 0, &required, nullptr);
      // Room for at least the fixed part, so that cbSize can be written whatever was reported.
      const std::size_t size = std::max<std::size_t>(required, kDetailDataCbSize);
      auto record = DetailRecord::Allocate(size);
      if (!record) return 0;
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(record->Bytes());
      detail->cbSize = kDetailDataCbSize;
      SetupDiGetDeviceInterfaceDetailUM(list.Get(), &interfaceData, detail,
                                        static_cast<DWORD>(size), nullptr, nullptr);
      // Stored once the call is back, whatever it gave: a failure raised by the call itself
      // leaves the member as it was.
      d.DetailedInterfaceDataStructure = std::move(record);
      return 1;
    }
    ++index;
    if (++pass == kPassLimit) return 0;
  }
}

}  // namespace

std::int32_t CheckIfPresentAndGetUSBDevicePath(State& d) {
  try {
    return Search(d);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  } catch (...) {
    ShowErrorMessage("Unknown error during device discovery.");
  }
  return 0;
}

}  // namespace VexoLib
