// setupapi.dll of the fake, with the checks of the real one: the set's flags, every record's
// cbSize, the size replies and the buffers they ask for. A test may make the size replies lie,
// the property unreadable or the detail fill fail; the fake then still writes no more than the
// buffer it is given holds.
#include <algorithm>
#include <cstring>

#include "FakeState.h"
#include "Utf16.h"

namespace VexoLib::testing {

namespace {

using State = FakeWindows::State;
using namespace w;

// The setup class of HID devices, which device information elements carry (not the interface
// class that the library asks for).
constexpr GUID kHidSetupClass{
    0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};
constexpr DWORD kDigcfAllClasses = 0x4;

std::vector<std::uint8_t> PropertyBytes(const FakeInterface& i) {
  if (i.rawHardwareIds) return *i.rawHardwareIds;
  return platform::MultiStringBytes(i.hardwareIds);
}

// The element a filled record names: its Reserved holds the index + 1, as the system keeps a
// reference of its own there.
const FakeInterface* Named(const State::Set& set, ULONG_PTR reserved) {
  return reserved == 0 ? nullptr : set.At(static_cast<DWORD>(reserved - 1));
}

HDEVINFO VEXO_WINAPI GetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, HWND parent,
                                   DWORD flags) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  s.classDevsCalls.push_back({classGuid != nullptr ? std::optional(*classGuid) : std::nullopt,
                              enumerator != nullptr, parent != nullptr, flags});
  if (classGuid == nullptr && (flags & kDigcfAllClasses) == 0) {
    return Fail(InvalidHandle(), ERROR_INVALID_PARAMETER);
  }
  State::Set set;
  // Without DIGCF_DEVICEINTERFACE the GUID names a setup class, and the HID interface class is
  // none: the set is empty. Without DIGCF_PRESENT interfaces that are gone are listed too.
  if ((flags & DIGCF_DEVICEINTERFACE) != 0 && classGuid != nullptr &&
      *classGuid == kHidInterfaceClass) {
    for (const auto& i : s.interfaces) {
      if (i.present || (flags & DIGCF_PRESENT) == 0) set.members.push_back(i);
    }
    set.endless = s.endless;
  }
  return Fail(s.Add(std::move(set)), ERROR_SUCCESS);
}

BOOL VEXO_WINAPI EnumDeviceInterfaces(HDEVINFO handle, SP_DEVINFO_DATA* /*deviceInfo*/,
                                      const GUID* interfaceClassGuid, DWORD memberIndex,
                                      SP_DEVICE_INTERFACE_DATA* interfaceData) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  const auto* set = s.Find<State::Set>(handle);
  if (set == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataCbSize) {
    return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  }
  const auto device = set->DeviceOfInterface(memberIndex);
  if (interfaceClassGuid == nullptr || !(*interfaceClassGuid == kHidInterfaceClass) || !device) {
    return Fail(FALSE, ERROR_NO_MORE_ITEMS);
  }
  interfaceData->InterfaceClassGuid = kHidInterfaceClass;
  interfaceData->Flags = 1;  // SPINT_ACTIVE
  interfaceData->Reserved = ULONG_PTR{*device} + 1;
  return Fail(TRUE, ERROR_SUCCESS);
}

BOOL VEXO_WINAPI EnumDeviceInfo(HDEVINFO handle, DWORD memberIndex, SP_DEVINFO_DATA* deviceInfo) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  const auto* set = s.Find<State::Set>(handle);
  if (set == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  if (deviceInfo == nullptr || deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  }
  if (set->At(memberIndex) == nullptr) return Fail(FALSE, ERROR_NO_MORE_ITEMS);
  deviceInfo->ClassGuid = kHidSetupClass;
  deviceInfo->DevInst = memberIndex + 1;
  deviceInfo->Reserved = ULONG_PTR{memberIndex} + 1;
  return Fail(TRUE, ERROR_SUCCESS);
}

BOOL VEXO_WINAPI GetDeviceRegistryPropertyW(HDEVINFO handle, SP_DEVINFO_DATA* deviceInfo,
                                            DWORD property, DWORD* regDataType, BYTE* buffer,
                                            DWORD bufferSize, DWORD* requiredSize) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  const auto* set = s.Find<State::Set>(handle);
  if (set == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  if (deviceInfo == nullptr || deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  }
  const FakeInterface* member = Named(*set, deviceInfo->Reserved);
  if (member == nullptr) return Fail(FALSE, ERROR_INVALID_PARAMETER);
  if (property == SPDRP_LOCATION_INFORMATION && !member->location.empty()) {
    // A REG_SZ: the string and its NUL.
    std::vector<std::uint8_t> value;
    for (const char16_t unit : member->location + u'\0') {
      value.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      value.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (regDataType != nullptr) *regDataType = REG_SZ;
    if (requiredSize != nullptr) *requiredSize = static_cast<DWORD>(value.size());
    if (buffer == nullptr || bufferSize < value.size()) return Fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, value.data(), value.size());
    return Fail(TRUE, ERROR_SUCCESS);
  }
  if (property != SPDRP_HARDWAREID || member->hardwareIdsUnreadable) {
    return Fail(FALSE, ERROR_INVALID_DATA);
  }
  if (buffer == nullptr && bufferSize != 0) return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  const auto value = PropertyBytes(*member);
  const auto actual = static_cast<DWORD>(value.size());
  const DWORD claimed = member->reportedHardwareIdSize.value_or(actual);
  if (regDataType != nullptr) *regDataType = REG_MULTI_SZ;
  if (requiredSize != nullptr) *requiredSize = claimed;
  // A lying size reply is believed: a buffer of that size gets what fits in it.
  if (buffer == nullptr || bufferSize < std::min(claimed, actual)) {
    return Fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
  }
  if (const DWORD n = std::min(bufferSize, actual); n > 0) std::memcpy(buffer, value.data(), n);
  return Fail(TRUE, ERROR_SUCCESS);
}

BOOL VEXO_WINAPI GetDeviceInterfaceDetailW(HDEVINFO handle, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                           SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                           DWORD detailSize, DWORD* requiredSize,
                                           SP_DEVINFO_DATA* deviceInfo) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  const auto* set = s.Find<State::Set>(handle);
  if (set == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataCbSize) {
    return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  }
  const FakeInterface* member = Named(*set, interfaceData->Reserved);
  if (member == nullptr) return Fail(FALSE, ERROR_INVALID_PARAMETER);
  if (deviceInfo != nullptr && deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  }
  const std::u16string& path = member->path;
  const auto needed = static_cast<DWORD>(kDetailPathOffset + (path.size() + 1) * sizeof(WCHAR));
  if (requiredSize != nullptr) *requiredSize = member->reportedDetailSize.value_or(needed);
  if (detail == nullptr) {
    return Fail(FALSE, detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
  }
  if (detailSize < kDetailDataCbSize || detail->cbSize != kDetailDataCbSize) {
    return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  }
  if (detailSize < needed) return Fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
  auto* bytes = reinterpret_cast<std::uint8_t*>(detail);
  const auto put = [&](std::size_t unitIndex, char16_t unit) {
    bytes[kDetailPathOffset + 2 * unitIndex] = static_cast<std::uint8_t>(unit & 0xFF);
    bytes[kDetailPathOffset + 2 * unitIndex + 1] = static_cast<std::uint8_t>(unit >> 8);
  };
  if (member->detailFillFails) {
    // Part of the path, no NUL, and a failure.
    for (std::size_t n = 0; n < path.size() / 2; ++n) put(n, path[n]);
    return Fail(FALSE, ERROR_GEN_FAILURE);
  }
  for (std::size_t n = 0; n < path.size(); ++n) put(n, path[n]);
  put(path.size(), u'\0');
  if (deviceInfo != nullptr) {  // the interface's own device
    deviceInfo->ClassGuid = kHidSetupClass;
    deviceInfo->DevInst = static_cast<DWORD>(interfaceData->Reserved);
    deviceInfo->Reserved = interfaceData->Reserved;
  }
  return Fail(TRUE, ERROR_SUCCESS);
}

BOOL VEXO_WINAPI DestroyDeviceInfoList(HDEVINFO handle) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  if (s.Find<State::Set>(handle) == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  s.Erase(handle);
  return Fail(TRUE, ERROR_SUCCESS);
}

}  // namespace

const SetupApiCalls& FakeWindows::SetupApi() {
  static const SetupApiCalls calls{GetClassDevsW,
                                   EnumDeviceInterfaces,
                                   EnumDeviceInfo,
                                   GetDeviceRegistryPropertyW,
                                   GetDeviceInterfaceDetailW,
                                   DestroyDeviceInfoList};
  return calls;
}

}  // namespace VexoLib::testing
