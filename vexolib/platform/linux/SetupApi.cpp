// The library's SetupAPI bindings over sysfs. Record sizes are checked as strictly as the real
// calls check them, so that a wrong cbSize fails here as it would there.
#include <algorithm>
#include <cstring>

#include "../Platform.h"
#include "../Utf16.h"
#include "../common/DeviceInfoRecords.h"
#include "DeviceInfoSets.h"
#include "HandleTable.h"

namespace VexoLib::platform {

namespace {

using linux_backend::HidInterface;

using namespace records;

// A snapshot of the interfaces found when the set was made. None of the calls below alters
// `members`, so an index names the same interface until the set is destroyed, whatever is plugged
// in or out meanwhile.
struct DeviceInfoSet final : linux_backend::KernelObject {
  std::vector<HidInterface> members;
};

// Kept apart from the kernel objects: CloseHandle does not take a device information set.
linux_backend::HandleTable& Sets() {
  // Never deleted, so the table still exists for calls made while statics are destroyed at exit.
  static auto* sets = new linux_backend::HandleTable;
  return *sets;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}


// Null for a missing set as well as for an index past the end. The result points into the set's
// vector, so the caller must hold its shared pointer to the set for as long as it uses the member.
const HidInterface* Member(const std::shared_ptr<DeviceInfoSet>& set, ULONG_PTR index) {
  if (!set || index >= set->members.size()) return nullptr;
  return &set->members[index];
}

// REG_MULTI_SZ: every ID NUL-terminated, one more NUL at the end.
std::vector<BYTE> HardwareIdProperty(const HidInterface& iface) {
  // The IDs "AB" and "CD" become A B NUL C D NUL NUL: 7 UTF-16 units, 14 bytes.
  std::vector<std::u16string> ids;
  for (const auto& id : iface.hardwareIds) ids.push_back(Utf8ToUtf16(id));
  return MultiStringBytes(ids);
}

}  // namespace

namespace linux_backend {

// The set is filled before Add gives it a handle, so no other call can find it half built.
HDEVINFO AddDeviceInfoSet(std::vector<HidInterface> snapshot) {
  auto set = std::make_shared<DeviceInfoSet>();
  set->members = std::move(snapshot);
  return Sets().Add(std::move(set));
}

}  // namespace linux_backend

HDEVINFO SetupDiGetClassDevsUM(const GUID* classGuid, const WCHAR* /*enumerator*/,
                               HWND /*parent*/, DWORD flags) {
  if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return InvalidHandle();
  }
  std::vector<HidInterface> snapshot;
  // Another interface class is no error: it gives a valid but empty set, which ends at the first
  // enumeration and still has to be destroyed.
  if (SameGuid(*classGuid, kHidInterfaceClass)) {
    // hidraw nodes exist only for present devices, so DIGCF_PRESENT holds by itself.
    snapshot = linux_backend::HidrawEnumerator("/sys", "/dev").Enumerate();
  }
  HDEVINFO set = linux_backend::AddDeviceInfoSet(std::move(snapshot));
  SetLastError(ERROR_SUCCESS);
  return set;
}

BOOL SetupDiEnumDeviceInterfacesUM(HDEVINFO set, SP_DEVINFO_DATA* /*deviceInfo*/,
                                   const GUID* interfaceClassGuid, DWORD memberIndex,
                                   SP_DEVICE_INTERFACE_DATA* interfaceData) {
  auto info = Sets().Find<DeviceInfoSet>(set);
  if (!info) return Fail(ERROR_INVALID_HANDLE);
  // The record is checked before the index, so a wrong cbSize is reported even when memberIndex is
  // past the end.
  if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  // Callers count memberIndex up from 0 until this error. With two members, 0 and 1 succeed and 2
  // ends the loop; a class other than HID ends it at once.
  if (interfaceClassGuid == nullptr || !SameGuid(*interfaceClassGuid, kHidInterfaceClass) ||
      Member(info, memberIndex) == nullptr) {
    return Fail(ERROR_NO_MORE_ITEMS);
  }
  FillInterface(*interfaceData, memberIndex);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Devices and interfaces share one numbering, as both calls index the same `members`: index 1 here
// is the device of interface 1 in SetupDiEnumDeviceInterfacesUM.
BOOL SetupDiEnumDeviceInfoUM(HDEVINFO set, DWORD memberIndex, SP_DEVINFO_DATA* deviceInfo) {
  auto info = Sets().Find<DeviceInfoSet>(set);
  if (!info) return Fail(ERROR_INVALID_HANDLE);
  if (deviceInfo == nullptr || deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  if (Member(info, memberIndex) == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  FillDevInfo(*deviceInfo, memberIndex);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyUM(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                        DWORD property, DWORD* propertyRegDataType,
                                        BYTE* propertyBuffer, DWORD propertyBufferSize,
                                        DWORD* requiredSize) {
  auto info = Sets().Find<DeviceInfoSet>(set);
  if (!info) return Fail(ERROR_INVALID_HANDLE);
  if (deviceInfo == nullptr || deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  // Reserved is taken as the member's index and checked against this set, so a value past the end
  // gives ERROR_NO_MORE_ITEMS and no read outside the vector.
  const auto* member = Member(info, deviceInfo->Reserved);
  if (member == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  if (property != SPDRP_HARDWAREID) return Fail(ERROR_INVALID_DATA);
  // Built anew on each call. As the snapshot does not change, a caller that asks for the size
  // first and the data second gets the same length both times.
  const auto bytes = HardwareIdProperty(*member);
  if (const DWORD error =
          CopyProperty(bytes, static_cast<DWORD>(bytes.size()), propertyBuffer,
                       propertyBufferSize, requiredSize, propertyRegDataType);
      error != ERROR_SUCCESS) {
    return Fail(error);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailUM(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                       SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                       DWORD detailSize, DWORD* requiredSize,
                                       SP_DEVINFO_DATA* /*deviceInfo*/) {
  auto info = Sets().Find<DeviceInfoSet>(set);
  if (!info) return Fail(ERROR_INVALID_HANDLE);
  if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  // The interface record leads back to its member in the same way as the device record does above,
  // through Reserved.
  const auto* member = Member(info, interfaceData->Reserved);
  if (member == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  const std::u16string path = Utf8ToUtf16(member->devicePath.string());
  if (const DWORD error =
          FillDetail(path, DetailSizeFor(path), detail, detailSize, requiredSize);
      error != ERROR_SUCCESS) {
    return Fail(error);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoListUM(HDEVINFO set) {
  // This drops the table's reference only: a call still working on the set in another thread holds
  // its own and can finish.
  if (!Sets().Remove(set)) return Fail(ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace VexoLib::platform
