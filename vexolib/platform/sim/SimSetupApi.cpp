// The SetupAPI and user32 bindings of the simulated platform. They check the record sizes as
// strictly as the real ones do, so a wrong cbSize fails here as it would on a real system.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "../Platform.h"
#include "../Utf16.h"
#include "SimState.h"

namespace VexoLib::platform {

namespace {

constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
constexpr GUID kHidClass{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

sim::World::State& S() { return sim::World::Current().Internal(); }

void Bind(const sim::World::State& s, const char* name) {
  if (s.unbound.count(name) != 0) {
    throw std::runtime_error(std::string("The function ") + name +
                             " could not be found in setupapi.dll.");
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

sim::Interface* Member(sim::World::State& s, HDEVINFO set, DWORD index) {
  auto* info = s.Find<sim::DeviceInfoSet>(set);
  if (info == nullptr || index >= info->members.size()) return nullptr;
  return info->members[index].get();
}

std::vector<std::uint8_t> HardwareIdProperty(const sim::InterfaceSpec& spec) {
  if (spec.rawHardwareIdProperty) return *spec.rawHardwareIdProperty;
  return MultiStringBytes(spec.hardwareIds);
}

}  // namespace

HDEVINFO SetupDiGetClassDevsUM(const GUID* classGuid, const WCHAR* /*enumerator*/,
                               HWND /*parent*/, DWORD flags) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiGetClassDevsW");
  if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return InvalidHandle();
  }
  sim::DeviceInfoSet set;
  if (SameGuid(*classGuid, kHidClass)) {
    set.members = s.interfaces;  // only present interfaces are kept in the list
  }
  SetLastError(ERROR_SUCCESS);
  return s.Add(std::move(set));
}

BOOL SetupDiEnumDeviceInterfacesUM(HDEVINFO set, SP_DEVINFO_DATA* /*deviceInfo*/,
                                   const GUID* interfaceClassGuid, DWORD memberIndex,
                                   SP_DEVICE_INTERFACE_DATA* interfaceData) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiEnumDeviceInterfaces");
  if (s.Find<sim::DeviceInfoSet>(set) == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  if (interfaceClassGuid == nullptr || !SameGuid(*interfaceClassGuid, kHidClass)) {
    return Fail(ERROR_NO_MORE_ITEMS);
  }
  if (Member(s, set, memberIndex) == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  interfaceData->InterfaceClassGuid = kHidClass;
  interfaceData->Flags = 1;  // active
  interfaceData->Reserved = memberIndex;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiEnumDeviceInfoUM(HDEVINFO set, DWORD memberIndex, SP_DEVINFO_DATA* deviceInfo) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiEnumDeviceInfo");
  if (deviceInfo == nullptr || deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  if (Member(s, set, memberIndex) == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  deviceInfo->ClassGuid = kHidClass;
  deviceInfo->DevInst = memberIndex + 1;
  deviceInfo->Reserved = memberIndex;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyUM(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                        DWORD property, DWORD* propertyRegDataType,
                                        BYTE* propertyBuffer, DWORD propertyBufferSize,
                                        DWORD* requiredSize) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiGetDeviceRegistryPropertyW");
  if (deviceInfo == nullptr || deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  auto* member = Member(s, set, static_cast<DWORD>(deviceInfo->Reserved));
  if (member == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  if (property != SPDRP_HARDWAREID || member->spec.hardwareIdUnreadable) {
    return Fail(ERROR_INVALID_DATA);
  }
  const auto bytes = HardwareIdProperty(member->spec);
  const auto actual = static_cast<DWORD>(bytes.size());
  const DWORD claimed = member->spec.reportedHardwareIdSize.value_or(actual);
  if (propertyRegDataType != nullptr) *propertyRegDataType = REG_MULTI_SZ;
  if (requiredSize != nullptr) *requiredSize = claimed;
  if (propertyBuffer == nullptr || propertyBufferSize < std::min(claimed, actual)) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  // An empty property has no bytes to copy (and its data pointer may be null).
  if (const DWORD n = std::min(propertyBufferSize, actual); n > 0) {
    std::memcpy(propertyBuffer, bytes.data(), n);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailUM(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                       SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                       DWORD detailSize, DWORD* requiredSize,
                                       SP_DEVINFO_DATA* /*deviceInfo*/) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiGetDeviceInterfaceDetailW");
  if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  auto* member = Member(s, set, static_cast<DWORD>(interfaceData->Reserved));
  if (member == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  const auto& path = member->spec.devicePath;
  const auto actual = static_cast<DWORD>(kDetailPathOffset + (path.size() + 1) * sizeof(WCHAR));
  const DWORD claimed = member->spec.reportedDetailSize.value_or(actual);
  if (requiredSize != nullptr) *requiredSize = claimed;
  if (detail == nullptr) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (detail->cbSize != kDetailDataCbSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (detailSize < actual) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (member->spec.detailFillFails) return Fail(ERROR_GEN_FAILURE);
  auto* bytes = reinterpret_cast<std::uint8_t*>(detail);
  std::memcpy(bytes + kDetailPathOffset, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoListUM(HDEVINFO set) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiDestroyDeviceInfoList");
  auto it = s.objects.find(reinterpret_cast<std::uintptr_t>(set));
  if (it == s.objects.end() || !std::holds_alternative<sim::DeviceInfoSet>(it->second)) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  s.objects.erase(it);
  return TRUE;
}

HDEVNOTIFY RegisterDeviceNotificationUM(HANDLE recipient, void* notificationFilter,
                                        DWORD flags) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  if (s.unbound.count("RegisterDeviceNotificationW") != 0) {
    throw std::runtime_error(
        "The function RegisterDeviceNotificationW could not be found in user32.dll.");
  }
  const auto* filter = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(notificationFilter);
  if (recipient == nullptr || filter == nullptr || flags != DEVICE_NOTIFY_WINDOW_HANDLE ||
      filter->dbcc_size != sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) ||
      filter->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (std::find(s.notifyWindows.begin(), s.notifyWindows.end(), recipient) ==
      s.notifyWindows.end()) {
    s.notifyWindows.push_back(recipient);
  }
  SetLastError(ERROR_SUCCESS);
  return recipient;
}

}  // namespace VexoLib::platform
