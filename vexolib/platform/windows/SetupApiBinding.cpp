// The library's bindings of setupapi.dll and of RegisterDeviceNotificationW in user32.dll:
// each resolves the wide-character export by name at its first call. A function that cannot
// be bound raises BindingError, which the calling code's guard catches; the binding is
// tried again at the next call.
#include <cstddef>

#include "SystemDll.h"

namespace VexoLib::platform {

// SetupAPI checks cbSize against its own records, and fills the records in place.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == kInterfaceDataCbSize);
// cbSize takes 4 bytes and the GUID 16, so Flags falls at 4 + 16 = 20 and Reserved at 24. The
// pointer-sized Reserved then ends the record at 24 + 8 = 32 bytes in a 64-bit build and at 24 + 4
// = 28 in a 32-bit one.
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, InterfaceClassGuid) == 4);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, Flags) == 20);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, Reserved) == 24);
static_assert(sizeof(SP_DEVINFO_DATA) == kDevInfoDataCbSize);
static_assert(offsetof(SP_DEVINFO_DATA, DevInst) == 20);
static_assert(offsetof(SP_DEVINFO_DATA, Reserved) == 24);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) == kDetailPathOffset);
#if defined(_WIN64)
// Holds only in a 64-bit build: 4 bytes of cbSize and 2 of DevicePath make 6, which the compiler
// rounds up to 8 for alignment. A 32-bit SetupAPI expects the unrounded 6, so cbSize has to be set
// from kDetailDataCbSize and not from sizeof.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == kDetailDataCbSize);
#endif
static_assert(sizeof(GUID) == 16);
// Three DWORDs come first, 3 * 4 = 12, and the 16-byte GUID then puts the name at 28.
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) == 28);

namespace {

// Built at the first call, so the DLL is not loaded before one of its functions is needed. C++
// initializes a local static once, even when several threads arrive here together.
const win32::SystemDll& SetupApi() {
  static const win32::SystemDll dll(u"setupapi.dll");
  return dll;
}

const win32::SystemDll& User32() {
  static const win32::SystemDll dll(u"user32.dll");
  return dll;
}

using GetClassDevsW = HDEVINFO(__stdcall*)(const GUID*, const WCHAR*, HWND, DWORD);
using EnumDeviceInterfaces = BOOL(__stdcall*)(HDEVINFO, SP_DEVINFO_DATA*, const GUID*, DWORD,
                                              SP_DEVICE_INTERFACE_DATA*);
using EnumDeviceInfo = BOOL(__stdcall*)(HDEVINFO, DWORD, SP_DEVINFO_DATA*);
using GetDeviceRegistryPropertyW = BOOL(__stdcall*)(HDEVINFO, SP_DEVINFO_DATA*, DWORD, DWORD*,
                                                    BYTE*, DWORD, DWORD*);
using GetDeviceInterfaceDetailW = BOOL(__stdcall*)(HDEVINFO, SP_DEVICE_INTERFACE_DATA*,
                                                   SP_DEVICE_INTERFACE_DETAIL_DATA_W*, DWORD,
                                                   DWORD*, SP_DEVINFO_DATA*);
using DestroyDeviceInfoList = BOOL(__stdcall*)(HDEVINFO);
using RegisterDeviceNotificationW = HDEVNOTIFY(__stdcall*)(HANDLE, void*, DWORD);

}  // namespace

HDEVINFO SetupDiGetClassDevsUM(const GUID* classGuid, const WCHAR* enumerator, HWND parent,
                               DWORD flags) {
  // An exception from Bind leaves this static uninitialized, so the next call runs the initializer
  // again. After a success the pointer is kept and no further lookup is made; the other wrappers
  // here work the same way.
  static const auto fn = SetupApi().Bind<GetClassDevsW>("SetupDiGetClassDevsW");
  return fn(classGuid, enumerator, parent, flags);
}

BOOL SetupDiEnumDeviceInterfacesUM(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                   const GUID* interfaceClassGuid, DWORD memberIndex,
                                   SP_DEVICE_INTERFACE_DATA* interfaceData) {
  static const auto fn = SetupApi().Bind<EnumDeviceInterfaces>("SetupDiEnumDeviceInterfaces");
  // Nothing runs between the system's call and the return, so the caller can still read the
  // last-error code, such as ERROR_NO_MORE_ITEMS once memberIndex is past the end.
  return fn(set, deviceInfo, interfaceClassGuid, memberIndex, interfaceData);
}

BOOL SetupDiEnumDeviceInfoUM(HDEVINFO set, DWORD memberIndex, SP_DEVINFO_DATA* deviceInfo) {
  static const auto fn = SetupApi().Bind<EnumDeviceInfo>("SetupDiEnumDeviceInfo");
  return fn(set, memberIndex, deviceInfo);
}

BOOL SetupDiGetDeviceRegistryPropertyUM(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                        DWORD property, DWORD* propertyRegDataType,
                                        BYTE* propertyBuffer, DWORD propertyBufferSize,
                                        DWORD* requiredSize) {
  static const auto fn =
      SetupApi().Bind<GetDeviceRegistryPropertyW>("SetupDiGetDeviceRegistryPropertyW");
  return fn(set, deviceInfo, property, propertyRegDataType, propertyBuffer, propertyBufferSize,
            requiredSize);
}

BOOL SetupDiGetDeviceInterfaceDetailUM(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                       SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                       DWORD detailSize, DWORD* requiredSize,
                                       SP_DEVINFO_DATA* deviceInfo) {
  static const auto fn =
      SetupApi().Bind<GetDeviceInterfaceDetailW>("SetupDiGetDeviceInterfaceDetailW");
  // Two different sizes travel here: detailSize is the whole buffer in bytes, path included, while
  // detail->cbSize is only the fixed part.
  return fn(set, interfaceData, detail, detailSize, requiredSize, deviceInfo);
}

// Frees a set made by SetupDiGetClassDevsUM; neither the set nor records enumerated from it may be
// passed to SetupAPI afterwards.
BOOL SetupDiDestroyDeviceInfoListUM(HDEVINFO set) {
  static const auto fn = SetupApi().Bind<DestroyDeviceInfoList>("SetupDiDestroyDeviceInfoList");
  return fn(set);
}

HDEVNOTIFY RegisterDeviceNotificationUM(HANDLE recipient, void* notificationFilter,
                                        DWORD flags) {
  static const auto fn = User32().Bind<RegisterDeviceNotificationW>("RegisterDeviceNotificationW");
  return fn(recipient, notificationFilter, flags);
}

}  // namespace VexoLib::platform
