// The Windows functions and records of the backend's files that only Windows builds: the
// message loop, windows and timers of user32, and the kernel32 functions that fill the tables
// of SystemCalls.h. Declared here from what the library needs instead of through <windows.h>,
// whose macros (TRUE, ERROR_SUCCESS, MessageBox, CreateWindow, ...) would collide with the
// names the backend uses. The functions have C linkage, so the names bind to the system DLLs'
// exports whatever namespace declares them. SetupAPI and RegisterDeviceNotificationW are not
// here: the library binds those by name at run time (BoundCalls.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Win32Types.h"

namespace VexoLib::platform::win32 {

using HMODULE = void*;
using HINSTANCE = void*;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = std::uint16_t;

using WNDPROC = LRESULT(__stdcall*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void(__stdcall*)(HWND, UINT, UINT_PTR, DWORD);
// What GetProcAddress hands out; cast to the real type of the function before calling.
using FARPROC = void (*)();

struct POINT {
  std::int32_t x;
  std::int32_t y;
};

// The system writes this record through the pointer given to GetMessageW or PeekMessageW, so a
// declaration smaller than the system's would let it write past the variable.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;  // present in newer systems; keeps the record at its full size on every one
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  std::int32_t cbClsExtra;
  std::int32_t cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  const WCHAR* lpszMenuName;
  const WCHAR* lpszClassName;
};

#if defined(_WIN64)
// The 4-byte message is followed by 4 bytes of padding so that wParam is aligned at 16. pt ends at
// 44 and lPrivate fills the record to 48.
static_assert(sizeof(MSG) == 48 && offsetof(MSG, message) == 8 && offsetof(MSG, wParam) == 16 &&
              offsetof(MSG, lParam) == 24 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36);
static_assert(sizeof(WNDCLASSW) == 72 && offsetof(WNDCLASSW, lpfnWndProc) == 8 &&
              offsetof(WNDCLASSW, hInstance) == 24 && offsetof(WNDCLASSW, lpszClassName) == 64);
#else
// Nothing is padded here. Without lPrivate the record would end at 20 + 8 = 28 instead of 32.
static_assert(sizeof(MSG) == 32 && offsetof(MSG, message) == 4 && offsetof(MSG, wParam) == 8 &&
              offsetof(MSG, lParam) == 12 && offsetof(MSG, time) == 16 && offsetof(MSG, pt) == 20);
static_assert(sizeof(WNDCLASSW) == 40 && offsetof(WNDCLASSW, lpfnWndProc) == 4 &&
              offsetof(WNDCLASSW, hInstance) == 16 && offsetof(WNDCLASSW, lpszClassName) == 36);
#endif

// Negative indexes name the window's built-in values; those from 0 up address the extra bytes
// reserved through cbWndExtra.
constexpr std::int32_t GWLP_WNDPROC = -4;
constexpr std::int32_t GWLP_USERDATA = -21;
// Arrives while CreateWindowExW is still running, with that call's param reachable through lParam,
// so a procedure can store its object pointer before the window's later messages.
constexpr UINT WM_NCCREATE = 0x0081;
// The last message a window gets, and so the point after which per-window state is no longer
// needed.
constexpr UINT WM_NCDESTROY = 0x0082;
// Belongs to the thread's queue and not to a window, so the message loop has to look for it:
// DispatchMessageW never brings it to a window procedure.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT PM_REMOVE = 0x0001;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
// With this flag GetModuleHandleExW adds no reference, so the handle must not be released and does
// not keep the module loaded.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
// Makes addressOrName an address inside the wanted module instead of its name, which is why that
// parameter is declared as const void*.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
// The parent that makes a window message-only: no display, no broadcasts, just its queue.
inline HWND MessageOnlyParent() { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)); }

extern "C" {

// kernel32
__declspec(dllimport) HANDLE __stdcall CreateFileW(const WCHAR* fileName, DWORD desiredAccess,
                                                   DWORD shareMode, void* securityAttributes,
                                                   DWORD creationDisposition,
                                                   DWORD flagsAndAttributes, HANDLE templateFile);
// These signatures are written by hand. In a 32-bit build the linker notices a wrong parameter
// size, because a __stdcall name carries its argument bytes (_WriteFile@20 for five of 4 bytes);
// an x64 name carries none, so a mistake there shows only at run time.
__declspec(dllimport) BOOL __stdcall WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite,
                                               DWORD* bytesWritten, OVERLAPPED* overlapped);
__declspec(dllimport) BOOL __stdcall ReadFile(HANDLE file, void* buffer, DWORD bytesToRead,
                                              DWORD* bytesRead, OVERLAPPED* overlapped);
__declspec(dllimport) BOOL __stdcall GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped,
                                                         DWORD* bytesTransferred, BOOL wait);
__declspec(dllimport) BOOL __stdcall CancelIoEx(HANDLE file, OVERLAPPED* overlapped);
__declspec(dllimport) HANDLE __stdcall CreateEventW(void* eventAttributes, BOOL manualReset,
                                                    BOOL initialState, const WCHAR* name);
__declspec(dllimport) DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE handle);
__declspec(dllimport) HANDLE __stdcall CreateMutexW(void* mutexAttributes, BOOL initialOwner,
                                                    const WCHAR* name);
__declspec(dllimport) HANDLE __stdcall OpenMutexW(DWORD desiredAccess, BOOL inheritHandle,
                                                  const WCHAR* name);
__declspec(dllimport) BOOL __stdcall ReleaseMutex(HANDLE mutex);
__declspec(dllimport) DWORD __stdcall GetLastError();
__declspec(dllimport) void __stdcall SetLastError(DWORD error);
__declspec(dllimport) void __stdcall Sleep(DWORD milliseconds);
// A 32-bit count of milliseconds wraps after about 49.7 days; this one does not in practice, so
// times can be compared directly.
__declspec(dllimport) std::uint64_t __stdcall GetTickCount64();
__declspec(dllimport) void __stdcall OutputDebugStringA(const char* text);
__declspec(dllimport) DWORD __stdcall GetCurrentThreadId();
__declspec(dllimport) HMODULE __stdcall LoadLibraryExW(const WCHAR* fileName, HANDLE reserved,
                                                       DWORD flags);
// Export names are narrow strings in every build, so the function name is a char* here although
// the DLL's own name is wide.
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL __stdcall GetModuleHandleExW(DWORD flags, const void* addressOrName,
                                                        HMODULE* module);

// user32
__declspec(dllimport) int __stdcall MessageBoxW(HWND owner, const WCHAR* text,
                                                const WCHAR* caption, UINT type);
__declspec(dllimport) ATOM __stdcall RegisterClassW(const WNDCLASSW* windowClass);
__declspec(dllimport) HWND __stdcall CreateWindowExW(DWORD exStyle, const WCHAR* className,
                                                     const WCHAR* windowName, DWORD style,
                                                     std::int32_t x, std::int32_t y,
                                                     std::int32_t width, std::int32_t height,
                                                     HWND parent, void* menu, HINSTANCE instance,
                                                     void* param);
// Works only on the thread that created the window; another thread has to ask that one, for
// instance with PostMessageW.
__declspec(dllimport) BOOL __stdcall DestroyWindow(HWND window);
__declspec(dllimport) LRESULT __stdcall DefWindowProcW(HWND window, UINT msg, WPARAM wParam,
                                                       LPARAM lParam);
// For a procedure replaced through GWLP_WNDPROC: the previous value may be a system handle instead
// of a plain address, so it must be called through this function and not directly.
__declspec(dllimport) LRESULT __stdcall CallWindowProcW(WNDPROC previous, HWND window, UINT msg,
                                                        WPARAM wParam, LPARAM lParam);
#if defined(_WIN64)
// Returns the previous value, for which 0 is valid too. To tell it from a failure, clear the last
// error with SetLastError(0) first and read it afterwards.
__declspec(dllimport) LONG_PTR __stdcall SetWindowLongPtrW(HWND window, std::int32_t index,
                                                           LONG_PTR value);
__declspec(dllimport) LONG_PTR __stdcall GetWindowLongPtrW(HWND window, std::int32_t index);
#else
__declspec(dllimport) std::int32_t __stdcall SetWindowLongW(HWND window, std::int32_t index,
                                                            std::int32_t value);
__declspec(dllimport) std::int32_t __stdcall GetWindowLongW(HWND window, std::int32_t index);
#endif
__declspec(dllimport) BOOL __stdcall PostMessageW(HWND window, UINT msg, WPARAM wParam,
                                                  LPARAM lParam);
// With a null window the system ignores id and returns one of its own choosing, which KillTimer
// then needs; 0 means failure.
__declspec(dllimport) UINT_PTR __stdcall SetTimer(HWND window, UINT_PTR id, UINT elapseMs,
                                                  TIMERPROC proc);
__declspec(dllimport) BOOL __stdcall KillTimer(HWND window, UINT_PTR id);
// BOOL has three outcomes here: positive for a message, 0 for WM_QUIT and -1 for an error, so a
// loop that tests only for nonzero would go on after a failure. A window filter would also leave
// out thread timers, whose messages have a null hwnd.
__declspec(dllimport) BOOL __stdcall GetMessageW(MSG* msg, HWND window, UINT filterMin,
                                                 UINT filterMax);
__declspec(dllimport) BOOL __stdcall PeekMessageW(MSG* msg, HWND window, UINT filterMin,
                                                  UINT filterMax, UINT removeMsg);
__declspec(dllimport) BOOL __stdcall TranslateMessage(const MSG* msg);
// For a WM_TIMER whose lParam holds a TIMERPROC it calls that procedure directly, so timers set
// without a window run only if the loop dispatches their messages.
__declspec(dllimport) LRESULT __stdcall DispatchMessageW(const MSG* msg);
__declspec(dllimport) void __stdcall PostQuitMessage(std::int32_t exitCode);

}  // extern "C"

#if !defined(_WIN64)
// A 32-bit user32 exports no ...LongPtrW functions: there the ...LongW ones hold a pointer.
inline LONG_PTR SetWindowLongPtrW(HWND window, std::int32_t index, LONG_PTR value) {
  // The narrowing loses nothing, since LONG_PTR is 32 bits wide in this build. An address from
  // 0x80000000 up just passes through as a negative number.
  return SetWindowLongW(window, index, static_cast<std::int32_t>(value));
}
inline LONG_PTR GetWindowLongPtrW(HWND window, std::int32_t index) {
  return GetWindowLongW(window, index);
}
#endif

}  // namespace VexoLib::platform::win32
