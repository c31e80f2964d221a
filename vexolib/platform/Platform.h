// The one place where the library meets the operating system.
//
// The device object calls only what is declared here. The names and shapes follow the Windows
// calls the library was designed around (kernel32, setupapi.dll, user32.dll, Unicode forms), so
// the Windows backend forwards one to one; the Linux backend (hidraw + sysfs) and the simulated
// backend (emulated devices on a virtual clock) give the same observable behaviour.
//
// Every sleep, time-out and timed wait of the library goes through these calls: that is what
// lets the simulated backend run a 600 s time-out in no real time at all.
//
// Exactly one backend is linked into a binary; the build chooses it, nothing at run time does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>

namespace VexoLib::platform {

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using WCHAR = char16_t;  // UTF-16 everywhere; the Windows backend reinterprets as wchar_t
using HANDLE = void*;
using HWND = void*;
using HDEVINFO = void*;
using HDEVNOTIFY = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// A handle value that no backend ever hands out as a valid one.
inline HANDLE InvalidHandle() { return reinterpret_cast<HANDLE>(~std::uintptr_t{0}); }

// CreateFileW
constexpr DWORD GENERIC_READ = 0x80000000U;
constexpr DWORD GENERIC_WRITE = 0x40000000U;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000U;

// Last-error codes the library tests or reports.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_NOT_FOUND = 1168;

// WaitForSingleObject
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFU;
constexpr DWORD INFINITE = 0xFFFFFFFFU;

// SetupAPI
constexpr DWORD DIGCF_PRESENT = 0x2;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;
constexpr DWORD SPDRP_HARDWAREID = 0x1;
constexpr DWORD REG_MULTI_SZ = 7;

// Window messages and device-change notifications
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_QUIT = 0x0012;
constexpr DWORD DBT_CONFIGCHANGED = 0x0018;
constexpr DWORD DBT_DEVNODES_CHANGED = 0x0007;
constexpr DWORD DBT_DEVICEARRIVAL = 0x8000;
constexpr DWORD DBT_DEVICEQUERYREMOVE = 0x8001;
constexpr DWORD DBT_DEVICEREMOVEPENDING = 0x8003;
constexpr DWORD DBT_DEVICEREMOVECOMPLETE = 0x8004;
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

struct OVERLAPPED {
  ULONG_PTR Internal;      // status of the transfer once it has ended
  ULONG_PTR InternalHigh;  // bytes transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};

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

// A variable-length record: cbSize, then the NUL-terminated UTF-16 device path from byte 4.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
};

// What cbSize must say in the build the code runs in. SetupAPI checks these values: the
// records are packed to 1 byte in a 32-bit build and naturally aligned in a 64-bit one, so the
// interface and devinfo records are 28 bytes there and 32 here, and the detail record's fixed
// part is 6 bytes there and 8 here. A wrong value makes the real calls fail.
constexpr DWORD kInterfaceDataCbSize = sizeof(void*) == 8 ? 32 : 28;
constexpr DWORD kDevInfoDataCbSize = sizeof(void*) == 8 ? 32 : 28;
constexpr DWORD kDetailDataCbSize = sizeof(void*) == 8 ? 8 : 6;
constexpr std::size_t kDetailPathOffset = 4;

struct DEV_BROADCAST_DEVICEINTERFACE_W {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  WCHAR dbcc_name[2];  // not filled; keeps the record at its 32 bytes
};
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32);

// ---- kernel32: files, transfers, events, waits, time ----------------------------------------

HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                   HANDLE templateFile);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped);
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
              OVERLAPPED* overlapped);
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                         BOOL wait);
// Cancels the transfer of `overlapped` (all of the handle's when null). A cancelled transfer
// has ended, with its event signalled, before the call returns: its buffer, record and event
// may be released right after.
BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped);
HANDLE CreateEventW(void* eventAttributes, BOOL manualReset, BOOL initialState,
                    const WCHAR* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);
void Sleep(DWORD milliseconds);
// Milliseconds on the backend's clock, for the message-loop timer's due times.
std::uint64_t GetTickCount64();
void OutputDebugStringA(const char* text);

// ---- user32 -----------------------------------------------------------------------------------

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

// ---- the library's bindings of setupapi.dll and user32.dll -----------------------------------
// Bound by name at first use where the platform loads them. A function that cannot be bound
// raises BindingError, which the caller's guard catches.

// The system library or the function a binding names is not there.
class BindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

HDEVINFO SetupDiGetClassDevsUM(const GUID* classGuid, const WCHAR* enumerator, HWND parent,
                               DWORD flags);
BOOL SetupDiEnumDeviceInterfacesUM(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                   const GUID* interfaceClassGuid, DWORD memberIndex,
                                   SP_DEVICE_INTERFACE_DATA* interfaceData);
BOOL SetupDiEnumDeviceInfoUM(HDEVINFO set, DWORD memberIndex, SP_DEVINFO_DATA* deviceInfo);
BOOL SetupDiGetDeviceRegistryPropertyUM(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                        DWORD property, DWORD* propertyRegDataType,
                                        BYTE* propertyBuffer, DWORD propertyBufferSize,
                                        DWORD* requiredSize);
BOOL SetupDiGetDeviceInterfaceDetailUM(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                       SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                       DWORD detailSize, DWORD* requiredSize,
                                       SP_DEVINFO_DATA* deviceInfo);
BOOL SetupDiDestroyDeviceInfoListUM(HDEVINFO set);
HDEVNOTIFY RegisterDeviceNotificationUM(HANDLE recipient, void* notificationFilter,
                                        DWORD flags);

// ---- the calling thread's message loop: windows, posted messages, timers ---------------------
// On Windows these are the thread's own queue and windows (a message-only window, SetTimer,
// GetMessageW / DispatchMessageW, window subclassing). Elsewhere the backend keeps a queue per
// thread with the same behaviour; its waits go through the calls above, so a simulated clock
// drives it too. Messages and ticks are dispatched only on the thread that owns the window or
// timer, and only while that thread runs or pumps its loop.

using LRESULT = std::intptr_t;
using WindowProc = std::function<LRESULT(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)>;

// A message-only window owned by the calling thread; `proc` sees every message sent to it.
HWND CreateMessageWindowUM(WindowProc proc);
BOOL DestroyWindowUM(HWND window);
// Replaces the window's procedure and returns the previous one, which the new procedure calls
// first to keep the window's own handling.
WindowProc SubclassWindowUM(HWND window, WindowProc proc);
BOOL PostMessageW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// A timer of the calling thread: `tick` runs on that thread, from its message loop, about every
// `intervalMs`. Returns 0 on failure.
std::uintptr_t SetTimerUM(UINT intervalMs, std::function<void()> tick);
BOOL KillTimerUM(std::uintptr_t timer);
// Dispatches the calling thread's messages and ticks until PostQuitMessageUM on this thread.
int RunMessageLoopUM();
// Dispatches what is due now on the calling thread and returns; false once a quit was posted.
bool PumpMessagesUM();
void PostQuitMessageUM(int exitCode);

// ---- threads ----------------------------------------------------------------------------------
// Every thread the library creates starts here, so that the simulated backend knows which
// threads take part in its clock.
std::thread StartThread(std::function<void()> body);

}  // namespace VexoLib::platform
