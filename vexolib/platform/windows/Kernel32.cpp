// The kernel32 calls of the library, forwarded one to one: device files, overlapped transfers,
// events, waits, time, the debugger output channel and threads.
#include <cstddef>

#include "Win32Api.h"

namespace VexoLib::platform {

// The records are handed to the system as they are, so they must be its records byte for byte.
static_assert(offsetof(OVERLAPPED, InternalHigh) == sizeof(ULONG_PTR));
static_assert(offsetof(OVERLAPPED, Offset) == 2 * sizeof(ULONG_PTR));
static_assert(offsetof(OVERLAPPED, hEvent) == 2 * sizeof(ULONG_PTR) + 8);
static_assert(sizeof(OVERLAPPED) == 3 * sizeof(ULONG_PTR) + 8);
static_assert(sizeof(WCHAR) == sizeof(wchar_t), "Windows strings are UTF-16");

HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                   HANDLE templateFile) {
  return win32::CreateFileW(fileName, desiredAccess, shareMode, securityAttributes,
                            creationDisposition, flagsAndAttributes, templateFile);
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped) {
  return win32::WriteFile(file, buffer, bytesToWrite, bytesWritten, overlapped);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
              OVERLAPPED* overlapped) {
  return win32::ReadFile(file, buffer, bytesToRead, bytesRead, overlapped);
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                         BOOL wait) {
  return win32::GetOverlappedResult(file, overlapped, bytesTransferred, wait);
}

BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) {
  if (win32::CancelIoEx(file, overlapped) == FALSE) return FALSE;
  if (overlapped != nullptr) {
    // The system only requests the cancellation; the library frees the transfer's buffer,
    // record and event right after this call, so wait here until the transfer has ended.
    DWORD transferred = 0;
    win32::GetOverlappedResult(file, overlapped, &transferred, TRUE);
    win32::SetLastError(ERROR_SUCCESS);
  }
  return TRUE;
}

HANDLE CreateEventW(void* eventAttributes, BOOL manualReset, BOOL initialState,
                    const WCHAR* name) {
  return win32::CreateEventW(eventAttributes, manualReset, initialState, name);
}

BOOL SetEvent(HANDLE event) { return win32::SetEvent(event); }
BOOL ResetEvent(HANDLE event) { return win32::ResetEvent(event); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return win32::WaitForSingleObject(handle, milliseconds);
}

BOOL CloseHandle(HANDLE handle) { return win32::CloseHandle(handle); }
DWORD GetLastError() { return win32::GetLastError(); }
void SetLastError(DWORD error) { win32::SetLastError(error); }
void Sleep(DWORD milliseconds) { win32::Sleep(milliseconds); }
std::uint64_t GetTickCount64() { return win32::GetTickCount64(); }
void OutputDebugStringA(const char* text) { win32::OutputDebugStringA(text); }

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace VexoLib::platform
