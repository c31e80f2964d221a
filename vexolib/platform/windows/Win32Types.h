// The Windows types, constants and records the backend passes to the system, declared here from
// what the library needs rather than taken from <windows.h>. They compile on every system, so
// the Windows rules built on them are tested wherever the suite runs, against a fake of the
// system functions.
//
// Strings are char16_t, which is what wchar_t is on Windows. Records have the system's layout
// in the build they are compiled for: a 64-bit build has the 64-bit records.
#pragma once

#include <cstddef>
#include <cstdint>

// The calling convention of the system's functions (a no-op on x64, required in 32-bit).
#if defined(_WIN32)
#define VEXO_WINAPI __stdcall
#else
#define VEXO_WINAPI
#endif

namespace VexoLib::platform::win32 {

using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using ULONG = std::uint32_t;
using BYTE = std::uint8_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WCHAR = char16_t;
using HANDLE = void*;
using HWND = void*;
using HDEVINFO = void*;
using HDEVNOTIFY = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// What CreateFileW and SetupDiGetClassDevsW return when they fail.
inline HANDLE InvalidHandle() { return reinterpret_cast<HANDLE>(~std::uintptr_t{0}); }

// CreateFileW
constexpr DWORD GENERIC_READ = 0x80000000U;
constexpr DWORD GENERIC_WRITE = 0x40000000U;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000U;

// Last-error codes.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

// WaitForSingleObject
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFU;
constexpr DWORD INFINITE = 0xFFFFFFFFU;

// OpenMutexW
constexpr DWORD SYNCHRONIZE = 0x00100000U;

// SetupAPI
constexpr DWORD DIGCF_PRESENT = 0x2;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;
constexpr DWORD SPDRP_HARDWAREID = 0x1;
constexpr DWORD SPDRP_LOCATION_INFORMATION = 0xD;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_MULTI_SZ = 7;

// Device-change notifications
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;
constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0;

// MessageBoxW
constexpr UINT MB_OK = 0;
constexpr int IDOK = 1;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

// The HID device-interface class.
constexpr GUID kHidInterfaceClass{
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

constexpr bool operator==(const GUID& a, const GUID& b) {
  for (std::size_t i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}

struct OVERLAPPED {
  ULONG_PTR Internal;      // status of the transfer once it has ended
  ULONG_PTR InternalHigh;  // bytes transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
static_assert(sizeof(OVERLAPPED) == 3 * sizeof(ULONG_PTR) + 8);
static_assert(offsetof(OVERLAPPED, hEvent) == 2 * sizeof(ULONG_PTR) + 8);

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};

// SetupAPI checks cbSize against its own records: packed to 1 byte in a 32-bit build and
// naturally aligned in a 64-bit one, so the interface and devinfo records are 28 bytes there
// and 32 here, and the detail record's fixed part (cbSize, then the path's first unit) is 6
// bytes there and 8 here. A wrong value makes the real calls fail.
constexpr DWORD kInterfaceDataCbSize = sizeof(void*) == 8 ? 32 : 28;
constexpr DWORD kDevInfoDataCbSize = sizeof(void*) == 8 ? 32 : 28;
constexpr DWORD kDetailDataCbSize = sizeof(void*) == 8 ? 8 : 6;
// The detail record is variable: cbSize, then the NUL-terminated UTF-16 path from byte 4.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
};
constexpr std::size_t kDetailPathOffset = 4;
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) == kDetailPathOffset);
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == kInterfaceDataCbSize);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, Reserved) == 24);
static_assert(sizeof(SP_DEVINFO_DATA) == kDevInfoDataCbSize);
static_assert(offsetof(SP_DEVINFO_DATA, DevInst) == 20);

// The filter record of RegisterDeviceNotificationW, wide-character form.
struct DEV_BROADCAST_DEVICEINTERFACE_W {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  WCHAR dbcc_name[2];  // not filled; keeps the record at its 32 bytes
};
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_classguid) == 12);

}  // namespace VexoLib::platform::win32
