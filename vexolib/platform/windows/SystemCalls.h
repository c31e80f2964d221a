// The system functions the Windows rules call, as tables of function pointers. The product
// fills them from kernel32, setupapi.dll and user32.dll at run time (BoundCalls.cpp); a test
// hands in its own, so the rules run on any system against a fake that behaves as Windows does.
#pragma once

#include "Win32Types.h"

namespace VexoLib::platform::win32 {

// The pointers have no initializers, so a table declared without braces holds indeterminate
// values: fill every entry that will be called. VEXO_WINAPI is part of each type, so a fake has to
// be declared with it too.
struct Kernel32Calls {
  // Fails with InvalidHandle(), whereas CreateEventW and the mutex calls below fail with null.
  HANDLE(VEXO_WINAPI* CreateFileW)
  (const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
  BOOL(VEXO_WINAPI* ReadFile)
  (HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped);
  BOOL(VEXO_WINAPI* WriteFile)
  (HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
   OVERLAPPED* overlapped);
  BOOL(VEXO_WINAPI* GetOverlappedResult)
  (HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait);
  // Only asks for the cancellation. The OVERLAPPED and its buffer must stay alive until the
  // transfer has really ended, which GetOverlappedResult tells.
  BOOL(VEXO_WINAPI* CancelIoEx)(HANDLE file, OVERLAPPED* overlapped);
  HANDLE(VEXO_WINAPI* CreateEventW)
  (void* eventAttributes, BOOL manualReset, BOOL initialState, const WCHAR* name);
  DWORD(VEXO_WINAPI* WaitForSingleObject)(HANDLE handle, DWORD milliseconds);
  // UniqueHandle takes this member as a template argument, so its type must stay exactly CloseFn.
  BOOL(VEXO_WINAPI* CloseHandle)(HANDLE handle);
  // Read it right after the failed call: a later call through the table, even a CloseHandle, may
  // overwrite the code.
  DWORD(VEXO_WINAPI* GetLastError)();
  HANDLE(VEXO_WINAPI* CreateMutexW)(void* mutexAttributes, BOOL initialOwner, const WCHAR* name);
  HANDLE(VEXO_WINAPI* OpenMutexW)(DWORD desiredAccess, BOOL inheritHandle, const WCHAR* name);
  // Must be called by the thread that owns the mutex; a wait that returned WAIT_ABANDONED also
  // made its caller the owner.
  BOOL(VEXO_WINAPI* ReleaseMutex)(HANDLE mutex);
};

struct SetupApiCalls {
  HDEVINFO(VEXO_WINAPI* GetClassDevsW)
  (const GUID* classGuid, const WCHAR* enumerator, HWND parent, DWORD flags);
  BOOL(VEXO_WINAPI* EnumDeviceInterfaces)
  (HDEVINFO set, SP_DEVINFO_DATA* deviceInfo, const GUID* interfaceClassGuid, DWORD memberIndex,
   SP_DEVICE_INTERFACE_DATA* interfaceData);
  BOOL(VEXO_WINAPI* EnumDeviceInfo)(HDEVINFO set, DWORD memberIndex, SP_DEVINFO_DATA* deviceInfo);
  BOOL(VEXO_WINAPI* GetDeviceRegistryPropertyW)
  (HDEVINFO set, SP_DEVINFO_DATA* deviceInfo, DWORD property, DWORD* propertyRegDataType,
   BYTE* propertyBuffer, DWORD propertyBufferSize, DWORD* requiredSize);
  // Usually called twice: first with a null detail and size 0, which fails with
  // ERROR_INSUFFICIENT_BUFFER and gives requiredSize in bytes, then with a buffer of that size.
  BOOL(VEXO_WINAPI* GetDeviceInterfaceDetailW)
  (HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData, SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
   DWORD detailSize, DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo);
  BOOL(VEXO_WINAPI* DestroyDeviceInfoList)(HDEVINFO set);
};

// hid.dll
struct HidCalls {
  BOOLEAN(VEXO_WINAPI* GetSerialNumberString)(HANDLE device, void* buffer, ULONG bufferLength);
};

using RegisterDeviceNotificationWFn = HDEVNOTIFY(VEXO_WINAPI*)(HANDLE recipient,
                                                               void* notificationFilter,
                                                               DWORD flags);
using MessageBoxWFn = int(VEXO_WINAPI*)(HWND owner, const WCHAR* text, const WCHAR* caption,
                                        UINT type);

}  // namespace VexoLib::platform::win32
