/*
 * Supplies the tables of system functions that the Windows backend calls through. The kernel32
 * table takes its addresses directly, while functions of the other DLLs are looked up by name on
 * first use. Each DLL and each table is a function-local static, so it is set up once, even when
 * several threads ask together, and then kept.
 */
#include "BoundCalls.h"

#include "SystemDll.h"
#include "Win32Api.h"

namespace VexoLib::platform::win32 {

namespace {

const SystemDll& SetupApiDll() {
  static const SystemDll dll(u"setupapi.dll");
  return dll;
}

const SystemDll& HidDll() {
  static const SystemDll dll(u"hid.dll");
  return dll;
}

const SystemDll& User32Dll() {
  static const SystemDll dll(u"user32.dll");
  return dll;
}

// The unnamed parameter serves only to deduce Fn from the table member being filled, so the
// pointer type is not repeated beside each name.
template <typename Fn>
Fn Bound(const SystemDll& dll, Fn /*type*/, const char* name) {
  return dll.Bind<Fn>(name);
}

}  // namespace

const Kernel32Calls& Kernel32() {
  // The addresses are matched to the members by position, so their order must follow the
  // declaration of Kernel32Calls.
  static const Kernel32Calls calls{&CreateFileW,  &ReadFile,     &WriteFile,
                                   &GetOverlappedResult,         &CancelIoEx,
                                   &CreateEventW, &WaitForSingleObject,
                                   &CloseHandle,  &GetLastError, &CreateMutexW,
                                   &OpenMutexW,   &ReleaseMutex};
  return calls;
}

const SetupApiCalls& SetupApi() {
  // A static whose initialisation throws is initialised again at the next call.
  static const SetupApiCalls calls = [] {
    const SystemDll& dll = SetupApiDll();
    // The braces null every member, which allows them to be passed to Bound before they are set.
    SetupApiCalls bound{};
    bound.GetClassDevsW = Bound(dll, bound.GetClassDevsW, "SetupDiGetClassDevsW");
    bound.EnumDeviceInterfaces =
        Bound(dll, bound.EnumDeviceInterfaces, "SetupDiEnumDeviceInterfaces");
    bound.EnumDeviceInfo = Bound(dll, bound.EnumDeviceInfo, "SetupDiEnumDeviceInfo");
    bound.GetDeviceRegistryPropertyW =
        Bound(dll, bound.GetDeviceRegistryPropertyW, "SetupDiGetDeviceRegistryPropertyW");
    bound.GetDeviceInterfaceDetailW =
        Bound(dll, bound.GetDeviceInterfaceDetailW, "SetupDiGetDeviceInterfaceDetailW");
    bound.DestroyDeviceInfoList =
        Bound(dll, bound.DestroyDeviceInfoList, "SetupDiDestroyDeviceInfoList");
    // Reached only when every lookup succeeded, so callers never see a partly filled table.
    return bound;
  }();
  return calls;
}

const HidCalls& Hid() {
  static const HidCalls calls = [] {
    HidCalls bound{};
    bound.GetSerialNumberString = Bound(HidDll(), bound.GetSerialNumberString, "HidD_GetSerialNumberString");
    return bound;
  }();
  return calls;
}

RegisterDeviceNotificationWFn RegisterDeviceNotification() {
  static const auto fn = User32Dll().Bind<RegisterDeviceNotificationWFn>(
      "RegisterDeviceNotificationW");
  return fn;
}

}  // namespace VexoLib::platform::win32
