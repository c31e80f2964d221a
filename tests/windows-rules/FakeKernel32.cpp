// kernel32 of the fake: device files with Windows' share-mode check, overlapped and synchronous
// transfers, events, waits, CancelIoEx; its named mutexes are in FakeMutexes.cpp.
#include <algorithm>
#include <utility>

#include "FakeMutexes.h"
#include "FakeState.h"

namespace VexoLib::testing {

namespace {

using State = FakeWindows::State;
using namespace w;

// Plays the kernel32 calls on a shared State, so that the library's device input and output can be
// tested without a device. The calls that use the state lock its mutex, and handles are looked up
// there by type. An overlapped transfer is listed by StartOverlapped, ended by a wait or by
// CancelIoEx as its Timing tells, and collected by GetOverlappedResult from the caller's record.
// Synchronous writes stay inside WriteFile until they end. Misuse, such as closing a file during a
// transfer, is noted in violations.
constexpr DWORD kReportLength = 65;  // the device's input and output report, ID included

// The rule runs both ways: the new access must be allowed by the held share mode, and the held
// access by the new one. For example, a file held for reading that shares only writing refuses a
// writer that shares only writing too: its write is allowed, but the held read is not.
bool ShareConflicts(const State::File& held, DWORD access, DWORD share) {
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  const bool heldReads = (held.access & GENERIC_READ) != 0;
  const bool heldWrites = (held.access & GENERIC_WRITE) != 0;
  return (reads && (held.share & FILE_SHARE_READ) == 0) ||
         (writes && (held.share & FILE_SHARE_WRITE) == 0) ||
         (heldReads && (share & FILE_SHARE_READ) == 0) ||
         (heldWrites && (share & FILE_SHARE_WRITE) == 0);
}

// Forgets the ended transfers that `overlapped` told of: the caller is reusing the record.
void ForgetEnded(State& s, HANDLE file, const OVERLAPPED* overlapped) {
  // A pending transfer with the same record is kept, as it can still be completed or cancelled.
  s.transfers.remove_if([&](const State::Transfer& t) {
    return t.ended && t.file == file && t.overlapped == overlapped;
  });
}

// A missing device takes precedence over the error set for it. ERROR_SUCCESS means that transfers
// may go ahead.
DWORD TransferErrorOf(const State& s, const State::File& file) {
  const FakeInterface* device = s.FindPresent(file.path);
  return device == nullptr ? ERROR_DEVICE_NOT_CONNECTED : device->transferError;
}

// A transfer that a synchronous handle makes the caller wait for.
bool EndsWithoutTimeOut(Timing timing) {
  // The remaining timings need a deadline or a cancel, so a plain synchronous call would not come
  // back from them.
  return timing == Timing::AtOnce || timing == Timing::WhileWaiting;
}

// Starts a transfer on an overlapped handle: completes at once, or leaves it pending.
BOOL StartOverlapped(State& s, State::Transfer t) {
  auto* event = s.Find<State::Event>(t.overlapped->hEvent);
  if (event == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  event->set = false;  // as the system does when a transfer starts
  ForgetEnded(s, t.file, t.overlapped);
  // Marks the record as pending until the outcome is stored in it, which is where
  // GetOverlappedResult reads it.
  t.overlapped->Internal = State::kStatusPending;
  s.transfers.push_back(std::move(t));
  State::Transfer& started = s.transfers.back();
  // The outcome is already in the record, so the transfer can leave the list before the caller
  // collects it.
  if (started.timing == Timing::AtOnce) {
    s.Complete(started, ERROR_SUCCESS);
    s.transfers.pop_back();
    return Fail(TRUE, ERROR_SUCCESS);
  }
  // Wakes threads that wait for a change of the state, now that a pending transfer is listed.
  s.changed.notify_all();
  return Fail(FALSE, ERROR_IO_PENDING);
}

HANDLE VEXO_WINAPI CreateFileW(const WCHAR* fileName, DWORD access, DWORD share,
                               void* securityAttributes, DWORD disposition, DWORD flags,
                               HANDLE templateFile) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  const std::u16string path = fileName == nullptr ? u"" : fileName;
  // Recorded before the first check, so refused opens count too. A test for an untouched device
  // can therefore ask for an empty list.
  s.createFileCalls.push_back({path, access, share, securityAttributes != nullptr, disposition,
                               flags, templateFile != nullptr});
  const FakeInterface* device = s.FindPresent(path);
  if (device == nullptr) return Fail(InvalidHandle(), ERROR_FILE_NOT_FOUND);
  if (device->openError != ERROR_SUCCESS) return Fail(InvalidHandle(), device->openError);
  // Kept in lower case so that two opens of one device are compared whatever case each caller
  // used.
  State::File file{Lower(path), access, share, flags, {}};
  for (const auto& [handle, object] : s.objects) {
    const auto* held = std::get_if<State::File>(&object);
    if (held != nullptr && held->path == file.path && ShareConflicts(*held, access, share)) {
      return Fail(InvalidHandle(), ERROR_SHARING_VIOLATION);
    }
  }
  // Files held by other processes have no handle here, but their share modes count just the same.
  for (const auto& held : s.filesElsewhere) {
    if (held.path == file.path && ShareConflicts(held, access, share)) {
      return Fail(InvalidHandle(), ERROR_SHARING_VIOLATION);
    }
  }
  return Fail(s.Add(std::move(file)), ERROR_SUCCESS);  // success sets the last error to 0
}

BOOL VEXO_WINAPI ReadFile(HANDLE handle, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
                          OVERLAPPED* overlapped) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  auto* file = s.Find<State::File>(handle);
  if (file == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  if ((file->access & GENERIC_READ) == 0) return Fail(FALSE, ERROR_ACCESS_DENIED);
  // A read needs room for at least one whole report, so a larger buffer is accepted; a write must
  // be exactly 65 bytes.
  if (bytesToRead < kReportLength) return Fail(FALSE, ERROR_INVALID_USER_BUFFER);
  if (const DWORD error = TransferErrorOf(s, *file); error != ERROR_SUCCESS) {
    return Fail(FALSE, error);
  }
  const bool overlappedHandle = (file->flags & FILE_FLAG_OVERLAPPED) != 0;
  if (overlappedHandle && overlapped == nullptr) {
    s.violations.emplace_back("ReadFile without an OVERLAPPED on an overlapped handle");
    return Fail(FALSE, ERROR_INVALID_PARAMETER);
  }
  // With no report queued the timing stays Never, and an overlapped read is then pending until it
  // is cancelled. Otherwise the read uses up the front report and takes over its timing.
  State::Transfer t{handle, overlapped, true, buffer, bytesToRead, Timing::Never, {}};
  if (!file->reports.empty()) {
    t.timing = file->reports.front().timing;
    t.report = std::move(file->reports.front().bytes);
    file->reports.pop_front();
  }
  if (!overlappedHandle) {
    // Synchronous, whatever record it is given: the call returns when a report has come.
    if (!EndsWithoutTimeOut(t.timing)) {
      // The call fails instead of blocking, so the test goes on and the violation tells what
      // happened.
      s.violations.emplace_back(
          "ReadFile on a handle opened without FILE_FLAG_OVERLAPPED blocks until a report "
          "comes, whatever the caller's time-out");
      return Fail(FALSE, ERROR_GEN_FAILURE);
    }
    // The transfer is listed only while it is completed. The lock is held throughout, so no other
    // thread sees it.
    s.transfers.push_back(std::move(t));
    s.Complete(s.transfers.back(), ERROR_SUCCESS);
    if (bytesRead != nullptr) *bytesRead = s.transfers.back().transferred;
    s.transfers.pop_back();
    return Fail(TRUE, ERROR_SUCCESS);
  }
  return StartOverlapped(s, std::move(t));
}

BOOL VEXO_WINAPI WriteFile(HANDLE handle, const void* buffer, DWORD bytesToWrite,
                           DWORD* bytesWritten, OVERLAPPED* overlapped) {
  State& s = Current();
  // A unique_lock, because a synchronous write gives it up while waiting; otherwise the thread
  // that is to cancel could not get in.
  std::unique_lock lock(s.mutex);
  auto* file = s.Find<State::File>(handle);
  if (file == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  if ((file->access & GENERIC_WRITE) == 0) return Fail(FALSE, ERROR_ACCESS_DENIED);
  if (bytesToWrite != kReportLength) return Fail(FALSE, ERROR_INVALID_PARAMETER);
  if (const DWORD error = TransferErrorOf(s, *file); error != ERROR_SUCCESS) {
    return Fail(FALSE, error);
  }
  const bool overlappedHandle = (file->flags & FILE_FLAG_OVERLAPPED) != 0;
  if (overlappedHandle && overlapped == nullptr) {
    s.violations.emplace_back("WriteFile without an OVERLAPPED on an overlapped handle");
    return Fail(FALSE, ERROR_INVALID_PARAMETER);
  }
  // The fake only reads the buffer; the cast gives it the one pointer type a transfer keeps.
  State::Transfer t{handle,   overlapped, false, const_cast<void*>(buffer),  // NOLINT
                    bytesToWrite, s.WriteTiming(file->path), {}};
  if (overlappedHandle) return StartOverlapped(s, std::move(t));

  // Only a write that was given a record is refused here. One without a record goes on and may
  // block until a cancel comes.
  if (overlapped != nullptr && !EndsWithoutTimeOut(t.timing)) {
    s.violations.emplace_back(
        "WriteFile on a handle opened without FILE_FLAG_OVERLAPPED blocks until the device "
        "takes the report, whatever the caller's time-out");
    return Fail(FALSE, ERROR_GEN_FAILURE);
  }
  // Holds the write before it is listed, in the gap where CancelIoEx finds nothing to cancel. That
  // cancel opens the gate, and a write whose timing blocks then needs a second one, so a caller
  // that cancels only once is found out.
  if (overlapped == nullptr && s.holdWritesAtEntry) {
    ++s.writesAtEntry;
    s.changed.notify_all();
    s.AwaitOrGiveUp(lock, [&] { return s.entryGateOpen; },
                    "a synchronous write waited at its entry for a cancel that never came");
    --s.writesAtEntry;
  }
  // Synchronous: the call returns once the device has taken the report, or a cancel came.
  t.overlapped = nullptr;
  s.transfers.push_back(std::move(t));
  // The reference outlives the wait below, during which other threads may change the list: list
  // elements do not move.
  auto& started = s.transfers.back();
  // Never and BeforeTheCancel are left to CancelIoEx, which ends the first as aborted and the
  // second as a success. The other timings end here.
  if (started.timing != Timing::Never && started.timing != Timing::BeforeTheCancel) {
    s.Complete(started, ERROR_SUCCESS);
  }
  s.changed.notify_all();
  if (!s.AwaitOrGiveUp(lock, [&] { return started.ended; },
                       "a synchronous WriteFile blocked for ever: nothing cancelled it")) {
    // Nobody ended the write, so it is ended here with an error, and the caller gets control back.
    s.Complete(started, ERROR_GEN_FAILURE);
  }
  // Copied first, because the removal below destroys the transfer that started refers to.
  const DWORD error = started.error;
  const DWORD transferred = started.transferred;
  // Removed by address: synchronous writes have no record, so file and record could not tell two
  // of them apart.
  s.transfers.remove_if([&](const State::Transfer& x) { return &x == &started; });
  if (bytesWritten != nullptr) *bytesWritten = transferred;
  // The transfer was cut off from the caller's record above, so the outcome is written to it and
  // its event set here.
  if (overlapped != nullptr) {
    overlapped->Internal = error;
    overlapped->InternalHigh = transferred;
    if (auto* event = s.Find<State::Event>(overlapped->hEvent)) event->set = true;
  }
  return error == ERROR_SUCCESS ? Fail(TRUE, ERROR_SUCCESS) : Fail(FALSE, error);
}

BOOL VEXO_WINAPI GetOverlappedResult(HANDLE handle, OVERLAPPED* overlapped,
                                     DWORD* bytesTransferred, BOOL wait) {
  State& s = Current();
  std::unique_lock lock(s.mutex);
  if (s.Find<State::File>(handle) == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  // A pending transfer is reported as incomplete, completed or awaited. With none pending, only
  // the record is read.
  State::Transfer* t = s.PendingFor(handle, overlapped);
  if (t != nullptr) {
    if (wait == FALSE) return Fail(FALSE, ERROR_IO_INCOMPLETE);
    // This wait has no deadline, so both timings simply end as soon as the caller waits.
    if (t->timing == Timing::WhileWaiting || t->timing == Timing::AtTheDeadline) {
      s.Complete(*t, ERROR_SUCCESS);
    } else if (!s.AwaitOrGiveUp(lock, [&] { return t->ended; },
                                "GetOverlappedResult waited for ever: nothing ended the "
                                "transfer")) {
      return Fail(FALSE, ERROR_GEN_FAILURE);
    }
  } else if (overlapped->Internal == State::kStatusPending) {
    // The record still says pending, yet no transfer on this handle goes with it, so waiting would
    // be pointless.
    s.violations.emplace_back("GetOverlappedResult for a record of no transfer");
    return Fail(FALSE, ERROR_INVALID_PARAMETER);
  }
  // The record tells the outcome, as the system's does.
  ForgetEnded(s, handle, overlapped);
  if (bytesTransferred != nullptr) *bytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
  // The fake keeps a Win32 error in Internal, so a cancelled transfer gives
  // ERROR_OPERATION_ABORTED without translation.
  const auto error = static_cast<DWORD>(overlapped->Internal);
  return error == ERROR_SUCCESS ? Fail(TRUE, ERROR_SUCCESS) : Fail(FALSE, error);
}

BOOL VEXO_WINAPI CancelIoEx(HANDLE handle, OVERLAPPED* overlapped) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  ++s.cancelCalls;
  if (s.Find<State::File>(handle) == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  bool cancelled = false;
  // A null record matches whatever is under way on the handle, synchronous writes included, while
  // ended transfers are passed over.
  for (auto& t : s.transfers) {
    if (t.ended || t.file != handle || (overlapped != nullptr && t.overlapped != overlapped)) {
      continue;
    }
    if (t.timing == Timing::BeforeTheCancel) {
      s.Complete(t, ERROR_SUCCESS);  // it ended first: nothing left to cancel
    } else {
      s.Complete(t, ERROR_OPERATION_ABORTED);
      cancelled = true;
    }
  }
  // Success needs at least one aborted transfer. If the only match ended before the cancel, the
  // caller gets ERROR_NOT_FOUND, although the transfer went through.
  if (cancelled) return Fail(TRUE, ERROR_SUCCESS);
  // A write on its way in is not under way yet: this cancel passes it by.
  if (s.writesAtEntry > 0) {
    s.entryGateOpen = true;
    s.changed.notify_all();
  }
  return Fail(FALSE, ERROR_NOT_FOUND);
}

HANDLE VEXO_WINAPI CreateEventW(void* /*attributes*/, BOOL manualReset, BOOL initialState,
                                const WCHAR* name) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  // A named event could be shared with other processes, so it is noted; the event is created all
  // the same.
  if (name != nullptr) s.violations.emplace_back("a named event");
  return Fail(s.Add(State::Event{manualReset != FALSE, initialState != FALSE}), ERROR_SUCCESS);
}

DWORD WaitForEvent(State& s, std::unique_lock<std::mutex>& lock, HANDLE handle,
                   DWORD milliseconds) {
  // The caller holds the lock and has made sure that the handle is an event, so the pointer is not
  // checked here.
  auto* event = s.Find<State::Event>(handle);
  State::Transfer* t = s.PendingOnEvent(handle);
  // A transfer's event, pending or ended and not yet collected.
  if (std::any_of(s.transfers.begin(), s.transfers.end(), [&](const auto& x) {
        return x.overlapped != nullptr && x.overlapped->hEvent == handle;
      })) {
    // Keeps the time-out the caller asked for, so that tests can check it.
    s.transferWaits.push_back(milliseconds);
  }
  const auto taken = [&] {
    // An auto-reset event is used up by the wait that takes it; a manual one stays set.
    if (!event->manual) event->set = false;
    return WAIT_OBJECT_0;
  };
  if (event->set) return taken();
  if (milliseconds == 0) return WAIT_TIMEOUT;
  if (t != nullptr && t->timing == Timing::WhileWaiting) {
    s.Complete(*t, ERROR_SUCCESS);
    return taken();
  }
  // The caller is told of a time-out although the transfer has ended, and learns of the success
  // only when it cancels or collects.
  if (t != nullptr && t->timing == Timing::AtTheDeadline && milliseconds != INFINITE) {
    s.Complete(*t, ERROR_SUCCESS);  // lands as the time runs out
    return WAIT_TIMEOUT;
  }
  // Timed waits normally cost no real time: they run out at once unless blockTimedWaits asks for a
  // real wait.
  if (milliseconds != INFINITE && !s.blockTimedWaits) return WAIT_TIMEOUT;
  const auto setOrGone = [&] {
    // Looked up afresh at each check, as another thread can close the event while the lock is
    // given up, which would leave the old pointer dangling.
    event = s.Find<State::Event>(handle);
    return event == nullptr || event->set;
  };
  if (!s.AwaitOrGiveUp(lock, setOrGone, "a wait that nothing ends") || event == nullptr) {
    return WAIT_FAILED;
  }
  return taken();
}

DWORD VEXO_WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  State& s = Current();
  std::unique_lock lock(s.mutex);
  // Only events and mutexes can be waited for here; another kind of handle ends in
  // ERROR_INVALID_HANDLE.
  if (s.Find<State::Event>(handle) != nullptr) return WaitForEvent(s, lock, handle, milliseconds);
  if (const auto* mutex = s.Find<State::MutexHandle>(handle)) {
    return fake::WaitForMutex(s, *mutex, milliseconds);
  }
  return Fail(WAIT_FAILED, ERROR_INVALID_HANDLE);
}

BOOL VEXO_WINAPI CloseHandle(HANDLE handle) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  if (s.Find<State::File>(handle) != nullptr) {
    // A transfer under way still uses the caller's buffer and record, so the close is noted but
    // carried out.
    if (std::any_of(s.transfers.begin(), s.transfers.end(),
                    [&](const auto& t) { return t.file == handle && !t.ended; })) {
      s.violations.emplace_back("a file closed with a transfer under way");
    }
    // Ended transfers that were not collected go with the file.
    s.transfers.remove_if([&](const auto& t) { return t.file == handle && t.ended; });
  } else if (s.Find<State::Event>(handle) != nullptr) {
    if (s.PendingOnEvent(handle) != nullptr) {
      s.violations.emplace_back("an event closed before its transfer ended");
    }
  } else if (const auto* h = s.Find<State::MutexHandle>(handle)) {
    State::Mutex& m = s.mutexes.at(h->name);
    // The count goes down on each close, whoever owns the mutex. Only the last close in this
    // process is checked for a thread that still holds it.
    if (--m.handles == 0 && m.owner == std::this_thread::get_id()) {
      s.violations.emplace_back("a mutex closed while its thread still held it");
    }
    // The mutex vanishes with its last handle in whichever process; until then its name still
    // finds it.
    if (m.handles == 0 && m.handlesElsewhere == 0) s.mutexes.erase(h->name);
  } else if (s.Find<State::Set>(handle) != nullptr) {
    // A device information set has a release function of its own in SetupAPI, so it stays open
    // here and the call fails.
    s.violations.emplace_back("CloseHandle of a device information set");
    return Fail(FALSE, ERROR_INVALID_HANDLE);
  } else {
    return Fail(FALSE, ERROR_INVALID_HANDLE);
  }
  // Erased last, because the branches above still read the object, such as the mutex handle's
  // name.
  s.Erase(handle);
  return TRUE;
}

DWORD VEXO_WINAPI GetLastError() { return LastError(); }

}  // namespace

const Kernel32Calls& FakeWindows::Kernel32() {
  // The table is filled by position, so the order here must follow the members of Kernel32Calls.
  static const Kernel32Calls calls{CreateFileW,  ReadFile,     WriteFile,
                                   GetOverlappedResult,         CancelIoEx,
                                   CreateEventW, WaitForSingleObject,
                                   CloseHandle,  GetLastError, fake::CreateMutexW,
                                   fake::OpenMutexW,   fake::ReleaseMutex};
  return calls;
}

}  // namespace VexoLib::testing
