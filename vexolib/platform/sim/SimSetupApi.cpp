// The SetupAPI and user32 bindings of the simulated platform. They check the record sizes as
// strictly as the real ones do, so a wrong cbSize fails here as it would on a real system.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "../Platform.h"
#include "../Utf16.h"
#include "../common/DeviceInfoRecords.h"
#include "SimState.h"

namespace VexoLib::platform {

namespace {

using namespace records;

// Answers device enumeration calls from a snapshot of the world's interfaces.
// SetupDiGetClassDevsUM stores the snapshot in the object table; the enumeration calls turn an
// index into a record, and the property and detail calls read that index back from the record's
// Reserved field. Each record's cbSize is checked before its contents are used. Missing functions,
// wrong sizes and failing reads are played from the world's and the interface's settings. Window
// registration stands apart and only adds to a list.
sim::World::State& S() { return sim::World::Current().Internal(); }

// Throws instead of setting an error, as a function that cannot be bound has no result to give.
// The unbound set is searched for the exported name passed in, such as SetupDiGetClassDevsW, not
// for the name of the function here.
void Bind(const sim::World::State& s, const char* name) {
  if (s.unbound.count(name) != 0) {
    throw BindingError(std::string("The function ") + name +
                             " could not be found in setupapi.dll.");
  }
}

// Uses the platform's SetLastError, so callers find the reason through the usual GetLastError.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}


// Gives null both for a handle that is no device set and for an index past the end, so callers
// that must tell these apart check the handle first. The pointer is borrowed from the set and is
// good only while the lock is held.
sim::Interface* Member(sim::World::State& s, HDEVINFO set, DWORD index) {
  auto* info = s.Find<sim::DeviceInfoSet>(set);
  if (info == nullptr || index >= info->members.size()) return nullptr;
  return info->members[index].get();
}

std::vector<std::uint8_t> HardwareIdProperty(const sim::InterfaceSpec& spec) {
  // Raw bytes, when given, replace the encoded list entirely, so a property can be served that the
  // encoder would not produce.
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
  // Another class is not an error: it yields a valid but empty set, whose first enumeration
  // reports ERROR_NO_MORE_ITEMS.
  if (SameGuid(*classGuid, kHidInterfaceClass)) {
    // This copies shared pointers, so an interface that leaves the world later stays in the set,
    // and indexes handed out keep their meaning.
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
  if (interfaceClassGuid == nullptr || !SameGuid(*interfaceClassGuid, kHidInterfaceClass)) {
    return Fail(ERROR_NO_MORE_ITEMS);
  }
  // This is how a caller's loop ends: with two members, indexes 0 and 1 succeed and 2 gives
  // ERROR_NO_MORE_ITEMS.
  if (Member(s, set, memberIndex) == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  FillInterface(*interfaceData, memberIndex);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiEnumDeviceInfoUM(HDEVINFO set, DWORD memberIndex, SP_DEVINFO_DATA* deviceInfo) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiEnumDeviceInfo");
  // The caller must set cbSize beforehand; a record without the expected size is refused and left
  // unfilled.
  if (deviceInfo == nullptr || deviceInfo->cbSize != kDevInfoDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  if (Member(s, set, memberIndex) == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  FillDevInfo(*deviceInfo, memberIndex);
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
  // Reserved carries the member's index, so the record must come from an enumeration of this same
  // set; used with another set it would name whatever member has that index there.
  auto* member = Member(s, set, static_cast<DWORD>(deviceInfo->Reserved));
  if (member == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  if (property != SPDRP_HARDWAREID || member->spec.hardwareIdUnreadable) {
    return Fail(ERROR_INVALID_DATA);
  }
  const auto bytes = HardwareIdProperty(member->spec);
  // The size reported can differ from the real one. With 40 bytes of data and
  // reportedHardwareIdSize 10, CopyProperty is given all 40 bytes but a claimed size of 10;
  // without the setting both are 40.
  const auto claimed =
      member->spec.reportedHardwareIdSize.value_or(static_cast<DWORD>(bytes.size()));
  if (const DWORD error = CopyProperty(bytes, claimed, propertyBuffer, propertyBufferSize,
                                       requiredSize, propertyRegDataType);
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
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiGetDeviceInterfaceDetailW");
  if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataCbSize) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  // The index comes back from the interface record, as in the registry property call.
  auto* member = Member(s, set, static_cast<DWORD>(interfaceData->Reserved));
  if (member == nullptr) return Fail(ERROR_NO_MORE_ITEMS);
  const auto& path = member->spec.devicePath;
  // Normally computed from the path; reportedDetailSize overrides it, so a caller can be shown a
  // size that does not fit the path.
  const DWORD claimed = member->spec.reportedDetailSize.value_or(records::DetailSizeFor(path));
  if (const DWORD error = FillDetail(path, claimed, detail, detailSize, requiredSize,
                                     member->spec.detailFillFails);
      error != ERROR_SUCCESS) {
    return Fail(error);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoListUM(HDEVINFO set) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  Bind(s, "SetupDiDestroyDeviceInfoList");
  auto it = s.objects.find(reinterpret_cast<std::uintptr_t>(set));
  // Only device sets may be destroyed here; a file or event handle is refused and stays open.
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
  // Does the work of Bind itself because the message has to name user32.dll instead of
  // setupapi.dll.
  if (s.unbound.count("RegisterDeviceNotificationW") != 0) {
    throw BindingError(
        "The function RegisterDeviceNotificationW could not be found in user32.dll.");
  }
  // Comes before the arguments are checked, so a set error is thrown even for a registration that
  // would be refused.
  if (s.registrationError) std::rethrow_exception(s.registrationError);
  if (!records::IsWindowRegistration(recipient, notificationFilter, flags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Registering a window again succeeds without a second entry, so it stands in the list once.
  if (std::find(s.notifyWindows.begin(), s.notifyWindows.end(), recipient) ==
      s.notifyWindows.end()) {
    s.notifyWindows.push_back(recipient);
  }
  SetLastError(ERROR_SUCCESS);
  // The recipient serves as its own notification handle, so repeated registrations of one window
  // return the same value.
  return recipient;
}

}  // namespace VexoLib::platform
