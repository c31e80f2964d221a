// The kernel32 file, transfer, event and wait calls on device nodes.
#include <fcntl.h>

#include <string>

#include "../Platform.h"
#include "../Utf16.h"
#include "DeviceFile.h"
#include "ErrorCodes.h"
#include "Event.h"
#include "IoThread.h"
#include "OpenFiles.h"

namespace VexoLib::platform {

using linux_backend::DeviceFile;
using linux_backend::Event;
using linux_backend::Handles;

namespace {

// Stores the code and yields FALSE in one expression, for the calls whose failure value is FALSE;
// those returning a HANDLE or a DWORD set the error themselves.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Only the two generic bits count: an access of 0, or one made of other rights alone, opens the
// node read-only.
int OpenMode(DWORD access) {
  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & GENERIC_WRITE) != 0;
  if (read && write) return O_RDWR;
  return write ? O_WRONLY : O_RDONLY;
}

}  // namespace

namespace linux_backend {

HANDLE AddFileHandle(UniqueFd fd, DWORD desiredAccess, DWORD flagsAndAttributes) {
  auto& io = IoThread::Process();
  // False when the epoll descriptor, the eventfd or the thread could not be made. Nothing would
  // complete a transfer then, so the open is refused, and `fd` closes the node as it goes.
  if (!io.Running()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return InvalidHandle();
  }
  // The file is told the requested directions, not the open mode: an access of 0 is opened
  // O_RDONLY, yet passed on as neither readable nor writable.
  auto file = DeviceFile::Create(io, std::move(fd), (desiredAccess & GENERIC_READ) != 0,
                                 (desiredAccess & GENERIC_WRITE) != 0,
                                 (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0);
  HANDLE handle = Handles().Add(std::move(file));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

}  // namespace linux_backend

HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                   void* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  // Only existing nodes are opened: nothing here ever creates a file.
  if (fileName == nullptr || creationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return InvalidHandle();
  }
  const std::string path = Utf16ToUtf8(fileName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return InvalidHandle();
  }
  // Every transfer goes through the I/O thread, so the descriptor never blocks; its own
  // descriptor per handle, because hidraw queues an input report for each open descriptor.
  const int fd = ::open(path.c_str(), OpenMode(desiredAccess) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // errno is read straight after the failed open, before another call can replace it.
    SetLastError(linux_backend::ErrorFromErrno(errno));
    return InvalidHandle();
  }
  return linux_backend::AddFileHandle(linux_backend::UniqueFd(fd), desiredAccess,
                                      flagsAndAttributes);
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped) {
  // The shared pointer keeps the file object alive for the whole call, even when another thread
  // closes the handle meanwhile. The other calls on handles rely on the same.
  auto f = Handles().Find<DeviceFile>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  return f->Write(buffer, bytesToWrite, bytesWritten, overlapped);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
              OVERLAPPED* overlapped) {
  auto f = Handles().Find<DeviceFile>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  return f->Read(buffer, bytesToRead, bytesRead, overlapped);
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                         BOOL wait) {
  auto f = Handles().Find<DeviceFile>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  return f->Result(overlapped, bytesTransferred, wait != FALSE);
}

BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) {
  auto f = Handles().Find<DeviceFile>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  return f->Cancel(overlapped);
}

HANDLE CreateEventW(void* /*eventAttributes*/, BOOL manualReset, BOOL initialState,
                    const WCHAR* /*name*/) {
  // The name is ignored, so two calls with one name give two separate events. Any non-zero BOOL
  // counts as true.
  HANDLE handle = Handles().Add(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL SetEvent(HANDLE event) {
  auto e = Handles().Find<Event>(event);
  if (!e) return Fail(ERROR_INVALID_HANDLE);
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = Handles().Find<Event>(event);
  if (!e) return Fail(ERROR_INVALID_HANDLE);
  e->Reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto e = Handles().Find<Event>(handle);
  // Fail() would be wrong here: FALSE is 0, the same value as WAIT_OBJECT_0, and a bad handle
  // would look like a signalled event.
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return e->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  // The handle leaves the table first, so later calls no longer find the file while Close() ends
  // its transfers; calls already under way hold their own reference.
  auto object = Handles().Remove(handle);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  // Closing a file ends what is still under way on it; an event goes once its last waiter is
  // done with it.
  if (auto file = std::dynamic_pointer_cast<DeviceFile>(object)) file->Close();
  return TRUE;
}

}  // namespace VexoLib::platform
