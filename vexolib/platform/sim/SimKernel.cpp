// The kernel32 and user32 calls of the simulated platform: files on emulated devices,
// overlapped transfers, events and waits, all on the world's clock.
#include <algorithm>
#include <cstring>

#include "../Platform.h"
#include "../Utf16.h"
#include "SimState.h"

namespace VexoLib::platform {

namespace {

// Emulates the Win32 file, event, wait and thread calls on handles kept in the world's object
// table. A transfer either completes within the call or joins its file's pending list, from where
// a timer, a cancel or a close ends it. Results travel through the caller's OVERLAPPED and its
// event, and GetOverlappedResult reads them there. Waits give up the world's lock, so handles are
// looked up again afterwards instead of keeping pointers. The last error is kept per thread, as in
// Win32, so one thread's failure never overwrites another's.
thread_local DWORD tlsLastError = 0;

sim::World::State& S() { return sim::World::Current().Internal(); }

// Always returns FALSE, so a caller can set the error and leave in one statement.
BOOL Fail(DWORD error) {
  tlsLastError = error;
  return FALSE;
}

// INFINITE becomes the scheduler's forever; any other value counts from the present simulated
// time. The caller holds the lock.
std::uint64_t Deadline(sim::World::State& s, DWORD ms) {
  return s.clock.DeadlineIn(ms, ms == INFINITE);
}

// Starts a transfer that ends later: overlapped, it returns at once as pending; synchronous,
// the caller waits here until it has ended.
BOOL StartPending(sim::World::State& s, std::unique_lock<std::mutex>& lock,
                  sim::FileObject& file, const std::shared_ptr<sim::PendingIo>& io,
                  DWORD* transferred) {
  file.pending.push_back(io);
  if (io->overlapped != nullptr) {
    io->overlapped->Internal = ERROR_IO_PENDING;
    // Clears a signal left from an earlier transfer; otherwise a wait on the event would return
    // before this transfer has ended.
    if (auto* e = s.Find<sim::EventObject>(io->overlapped->hEvent)) e->signalled = false;
    // Pending is reported the Win32 way, as FALSE with ERROR_IO_PENDING, so callers must look at
    // the last error before treating FALSE as a failure.
    return Fail(ERROR_IO_PENDING);
  }
  // No deadline applies: a synchronous transfer lasts until it is marked ended, for example after
  // a cancel or close from another thread. After this wait only io is used, not file, since the
  // handle may have been closed meanwhile.
  s.clock.WaitUntil(lock, sim::Scheduler::kForever, [&] { return io->ended; });
  if (transferred != nullptr) *transferred = io->transferred;
  if (io->status != ERROR_SUCCESS) return Fail(io->status);
  return TRUE;
}

// Fills the OVERLAPPED as a finished transfer would leave it, so GetOverlappedResult works
// although nothing was ever pending. The fields are written before the event is signalled, so
// whoever the event wakes finds the result in place.
BOOL CompleteAtOnce(sim::World::State& s, OVERLAPPED* overlapped, DWORD* transferred,
                    DWORD count) {
  if (transferred != nullptr) *transferred = count;
  if (overlapped != nullptr) {
    overlapped->Internal = ERROR_SUCCESS;
    overlapped->InternalHigh = count;
    s.Signal(overlapped->hEvent);
  }
  tlsLastError = ERROR_SUCCESS;
  return TRUE;
}

}  // namespace

DWORD GetLastError() { return tlsLastError; }
void SetLastError(DWORD error) { tlsLastError = error; }

// Opens existing interfaces only, by an exact match of the path. Unlike a failed handle lookup,
// failure is shown by InvalidHandle(), not by null, with the reason in the last error.
HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                   void* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  if (fileName == nullptr || creationDisposition != OPEN_EXISTING) {
    tlsLastError = ERROR_INVALID_PARAMETER;
    return InvalidHandle();
  }
  const std::u16string_view path(fileName);
  auto it = std::find_if(s.interfaces.begin(), s.interfaces.end(),
                         [&](const auto& i) { return i->spec.devicePath == path; });
  if (it == s.interfaces.end()) {
    tlsLastError = ERROR_FILE_NOT_FOUND;
    return InvalidHandle();
  }
  const auto& iface = *it;
  const bool forWrite = (desiredAccess & GENERIC_WRITE) != 0;
  const bool forRead = (desiredAccess & GENERIC_READ) != 0;
  if (!iface->spec.device) {
    tlsLastError = ERROR_ACCESS_DENIED;
    return InvalidHandle();
  }
  const auto& transport = iface->spec.device->transport;
  // A file may be opened for both directions, and a refusal of either one then fails the whole
  // open.
  if ((forWrite && transport.refuseOpenForWriting) || (forRead && transport.refuseOpenForReading)) {
    tlsLastError = transport.openError;
    return InvalidHandle();
  }
  sim::FileObject file;
  file.iface = iface;
  file.canRead = forRead;
  file.canWrite = forWrite;
  file.overlapped = (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
  ++s.filesOpenedSoFar;
  tlsLastError = ERROR_SUCCESS;
  return s.Add(std::move(file));
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  auto* file = s.Find<sim::FileObject>(h);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  // An overlapped file needs an OVERLAPPED and a synchronous file must not get one; either
  // mismatch is refused.
  if (file->overlapped != (overlapped != nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  if (!file->iface->present) return Fail(ERROR_DEVICE_NOT_CONNECTED);
  // A HID write must carry exactly one output report.
  if (buffer == nullptr || bytesToWrite != emulator::kReportSize) {
    return Fail(ERROR_INVALID_PARAMETER);
  }

  emulator::Report report{};
  std::memcpy(report.data(), buffer, report.size());
  const auto iface = file->iface;
  auto& device = *iface->spec.device;
  // Copied so that later steps use the settings this write began with, even if handling the report
  // changes them.
  const auto transport = device.transport;

  if (transport.writeError != 0) return Fail(transport.writeError);
  // The device never sees the report here, so no answers follow; the transfer stays pending until
  // it is cancelled or its handle is closed.
  if (transport.writesNeverComplete) {
    auto io = std::make_shared<sim::PendingIo>();
    io->overlapped = overlapped;
    io->length = bytesToWrite;
    return StartPending(s, lock, *file, io, bytesWritten);
  }

  const auto answers = device.Handle(report);
  const bool gone = device.Gone();
  const std::uint64_t at = s.clock.NowMs() + transport.answerLatencyMs;
  for (const auto& answer : answers) {
    if (transport.answerLatencyMs == 0) {
      s.Deliver(iface, answer);
    } else {
      // Captures the interface, not the file, so closing the handle that wrote does not withdraw
      // answers already on their way.
      s.clock.At(at, [&s, iface, answer] { s.Deliver(iface, answer); });
    }
  }
  if (gone) {
    s.TakeOffBus(iface);
    s.clock.Changed();
    s.PostOutbox(lock);
  }

  // The handle may have gone while the lock was released; look it up again.
  file = s.Find<sim::FileObject>(h);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  // Only overlapped writes take the latency; synchronous ones complete at once. With the clock at
  // 100, an answer latency of 2 and a write latency of 5, the answer is delivered at 102 and the
  // write ends at 105.
  if (transport.writeLatencyMs > 0 && overlapped != nullptr) {
    auto io = std::make_shared<sim::PendingIo>();
    io->overlapped = overlapped;
    io->length = bytesToWrite;
    // The timer keeps the handle value, not the file pointer, because the file may be closed
    // before it fires. If the handle is gone or a cancel has already ended the transfer, it does
    // nothing, so no transfer is completed twice. The lock is held until StartPending has listed
    // io, so the timer cannot come before that.
    s.clock.At(s.clock.NowMs() + transport.writeLatencyMs, [&s, h, io] {
      auto* f = s.Find<sim::FileObject>(h);
      if (f == nullptr || io->ended) return;
      std::erase(f->pending, io);
      s.Complete(*io, ERROR_SUCCESS, io->length);
    });
    return StartPending(s, lock, *file, io, bytesWritten);
  }
  return CompleteAtOnce(s, overlapped, bytesWritten, bytesToWrite);
}

BOOL ReadFile(HANDLE h, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
              OVERLAPPED* overlapped) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  auto* file = s.Find<sim::FileObject>(h);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (file->overlapped != (overlapped != nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  if (!file->iface->present) return Fail(ERROR_DEVICE_NOT_CONNECTED);
  // The buffer may be larger than a report but not smaller; exactly kReportSize bytes are copied
  // and counted.
  if (buffer == nullptr || bytesToRead < emulator::kReportSize) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t readError = file->iface->spec.device->transport.readError;
  if (readError != 0) return Fail(readError);
  // Reports that arrived before the read are handed out oldest first, without any wait.
  if (!file->input.empty()) {
    const auto report = file->input.front();
    file->input.pop_front();
    std::copy(report.begin(), report.end(), out);
    return CompleteAtOnce(s, overlapped, bytesRead, emulator::kReportSize);
  }
  auto io = std::make_shared<sim::PendingIo>();
  io->overlapped = overlapped;
  // The caller's buffer is kept for later filling, so it must stay valid until the read has ended.
  io->readBuffer = out;
  io->length = bytesToRead;
  return StartPending(s, lock, *file, io, bytesRead);
}

// A transfer is recognised by the address of its OVERLAPPED, so that structure must not be moved
// or reused while pending. A transfer no longer listed counts as ended, and its outcome is read
// from the structure.
BOOL GetOverlappedResult(HANDLE h, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  if (overlapped == nullptr || s.Find<sim::FileObject>(h) == nullptr) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  auto stillPending = [&] {
    // Looked up on each check, since the handle may be closed while the wait has given up the
    // lock. A closed handle means nothing is pending, which ends the wait.
    auto* file = s.Find<sim::FileObject>(h);
    return file != nullptr &&
           std::any_of(file->pending.begin(), file->pending.end(),
                       [&](const auto& io) { return io->overlapped == overlapped; });
  };
  if (stillPending()) {
    if (wait == FALSE) return Fail(ERROR_IO_INCOMPLETE);
    s.clock.WaitUntil(lock, sim::Scheduler::kForever, [&] { return !stillPending(); });
  }
  // The byte count is handed over even when the transfer failed; the status is judged only
  // afterwards.
  if (bytesTransferred != nullptr) *bytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal != ERROR_SUCCESS) return Fail(static_cast<DWORD>(overlapped->Internal));
  tlsLastError = ERROR_SUCCESS;
  return TRUE;
}

BOOL CancelIoEx(HANDLE h, OVERLAPPED* overlapped) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  auto* file = s.Find<sim::FileObject>(h);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  bool any = false;
  for (auto it = file->pending.begin(); it != file->pending.end();) {
    // A null overlapped matches everything. With transfers A, B and C pending, null cancels all
    // three, while B's structure cancels only B and leaves the others in order.
    if (overlapped == nullptr || (*it)->overlapped == overlapped) {
      // This extra reference keeps the transfer alive, as erasing it from the list may drop the
      // last other one.
      auto io = *it;
      it = file->pending.erase(it);
      s.Complete(*io, ERROR_OPERATION_ABORTED, 0);
      any = true;
    } else {
      ++it;
    }
  }
  if (!any) return Fail(ERROR_NOT_FOUND);
  tlsLastError = ERROR_SUCCESS;
  return TRUE;
}

HANDLE CreateEventW(void* /*eventAttributes*/, BOOL manualReset, BOOL initialState,
                    const WCHAR* /*name*/) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  tlsLastError = ERROR_SUCCESS;
  // The name is ignored, so two events created under one name are still separate.
  return s.Add(sim::EventObject{manualReset != FALSE, initialState != FALSE});
}

BOOL SetEvent(HANDLE event) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  if (s.Find<sim::EventObject>(event) == nullptr) return Fail(ERROR_INVALID_HANDLE);
  s.Signal(event);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  auto* e = s.Find<sim::EventObject>(event);
  if (e == nullptr) return Fail(ERROR_INVALID_HANDLE);
  // No waiter is told, since clearing an event can never satisfy a wait.
  e->signalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  if (s.Find<sim::EventObject>(handle) == nullptr) {
    tlsLastError = ERROR_INVALID_HANDLE;
    return WAIT_FAILED;
  }
  const bool signalled = s.clock.WaitUntil(lock, Deadline(s, milliseconds), [&] {
    auto* e = s.Find<sim::EventObject>(handle);
    if (e == nullptr || !e->signalled) return false;
    // An auto-reset event is taken in the same step that sees it signalled, under the lock, so one
    // signal releases one waiter. A manual-reset event stays set and releases all.
    if (!e->manualReset) e->signalled = false;
    return true;
  });
  return signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  auto it = s.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == s.objects.end()) return Fail(ERROR_INVALID_HANDLE);
  // Transfers are taken out of the file before they are completed, so the loop runs over a list
  // that nothing else can reach. Each ends with ERROR_OPERATION_ABORTED and 0 bytes.
  if (auto* file = std::get_if<sim::FileObject>(&it->second)) {
    // Closing a handle cancels what is still under way on it.
    auto pending = std::move(file->pending);
    file->pending.clear();
    for (auto& io : pending) s.Complete(*io, ERROR_OPERATION_ABORTED, 0);
  }
  // Device information sets share the object table but have their own closing call,
  // SetupDiDestroyDeviceInfoListUM.
  if (std::holds_alternative<sim::DeviceInfoSet>(it->second)) return Fail(ERROR_INVALID_HANDLE);
  s.objects.erase(reinterpret_cast<std::uintptr_t>(handle));
  // Lets waiters whose condition looks up this handle notice that it is gone.
  s.clock.Changed();
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  // The condition is never true, so only the deadline ends the wait.
  s.clock.WaitUntil(lock, Deadline(s, milliseconds), [] { return false; });
}

std::uint64_t GetTickCount64() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  return s.clock.NowMs();
}

void OutputDebugStringA(const char* text) {
  auto& s = S();
  std::function<void(const std::string&)> sink;
  std::string line = text == nullptr ? std::string() : std::string(text);
  {
    std::lock_guard lock(s.clock.Mutex());
    s.debugOutput.push_back(line);
    sink = s.debugSink;
  }
  // Called after the lock is released: the mutex is not recursive, so a sink that itself makes a
  // platform call would otherwise block on it. The copy taken under the lock stays usable if
  // debugSink is replaced meanwhile.
  if (sink) sink(line);
}

int MessageBoxW(HWND /*owner*/, const WCHAR* text, const WCHAR* /*caption*/, UINT /*type*/) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  s.messageBoxes.push_back(text == nullptr ? std::string() : Utf16ToUtf8(text));
  // Answers at once as if OK had been pressed, so the caller never blocks.
  return IDOK;
}

std::thread StartThread(std::function<void()> body) {
  auto& s = S();
  {
    std::lock_guard lock(s.clock.Mutex());
    // Counted before the thread exists, so that virtual time cannot jump ahead in the gap before
    // the new thread enters.
    s.clock.ThreadCreated();
  }
  std::thread thread([&s, body = std::move(body)] {
    {
      std::lock_guard lock(s.clock.Mutex());
      s.clock.ThreadEntered();
    }
    // Signs the thread off after body has returned. The destructor takes the lock itself, so body
    // must not leave it held.
    struct Exit {
      sim::World::State& s;
      explicit Exit(sim::World::State& state) : s(state) {}
      Exit(const Exit&) = delete;
      Exit& operator=(const Exit&) = delete;
      Exit(Exit&&) = delete;
      Exit& operator=(Exit&&) = delete;
      ~Exit() {
        std::lock_guard lock(s.clock.Mutex());
        s.clock.ThreadExited();
      }
    } exit{s};
    body();
  });
  std::unique_lock lock(s.clock.Mutex());
  // Keeps the starter waiting so the new thread can get ahead of it. In virtual mode, with a hold
  // of 5 begun at 100, the starter returns at 105, after the others have run until they wait.
  if (s.starterHoldMs > 0) {
    s.clock.WaitUntil(lock, s.clock.DeadlineIn(s.starterHoldMs, false), [] { return false; });
  }
  return thread;
}

}  // namespace VexoLib::platform
