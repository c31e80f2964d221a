/*
 * Carries reads and writes on one non-blocking descriptor as Transfer records kept in two queues
 * under mutex_. A read is tried on the caller's thread and queued only if nothing has arrived,
 * while a write is queued and handed to the I/O thread. OnReady and PumpWrites later work the
 * queues from the front, and each ending goes through Finish, which fills the record and wakes
 * whoever waits. Whatever changes a queue or waitingForRoom_ calls UpdateInterestLocked before it
 * lets the mutex go, except Write, which leaves that to PumpWrites.
 */
#include "DeviceFile.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ErrorCodes.h"
#include "Event.h"
#include "IoThread.h"

namespace VexoLib::platform::linux_backend {

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The handle is looked up afresh, so one that is null or no longer in the table is passed over.
void SignalEvent(HANDLE event) {
  if (event == nullptr) return;
  if (auto e = Handles().Find<Event>(event)) e->Set();
}

}  // namespace

std::shared_ptr<DeviceFile> DeviceFile::Create(IoThread& io, UniqueFd fd, bool canRead,
                                               bool canWrite, bool overlapped) {
  auto file = std::make_shared<DeviceFile>(io, std::move(fd), canRead, canWrite, overlapped);
  // Registration needs the shared pointer, which does not exist yet inside the constructor.
  file->id_ = io.Register(file);
  return file;
}

DeviceFile::DeviceFile(IoThread& io, UniqueFd fd, bool canRead, bool canWrite, bool overlapped)
    : io_(io), fd_(std::move(fd)), canRead_(canRead), canWrite_(canWrite),
      overlapped_(overlapped) {}

DeviceFile::~DeviceFile() {
  // Closing the descriptor takes it out of the epoll set.
  io_.Unregister(id_);
}

std::shared_ptr<Transfer> DeviceFile::Start(Transfer::Kind kind, OVERLAPPED* overlapped) {
  auto t = std::make_shared<Transfer>();
  t->kind = kind;
  t->overlapped = overlapped;
  // The record reads as pending and its event is reset before any I/O is tried; done later, this
  // could wipe out an ending already reported.
  if (overlapped != nullptr) {
    overlapped->Internal = ERROR_IO_PENDING;
    overlapped->InternalHigh = 0;
    t->event = overlapped->hEvent;
    // As on Windows, the record's event is reset when its transfer starts.
    if (auto e = Handles().Find<Event>(t->event)) e->Reset();
  }
  return t;
}

BOOL DeviceFile::Report(const Transfer& t, DWORD* transferred) {
  if (transferred != nullptr) *transferred = t.transferred;
  if (t.status != ERROR_SUCCESS) return Fail(t.status);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DeviceFile::AwaitOrPending(Lock& lock, const std::shared_ptr<Transfer>& t,
                                DWORD* transferred) {
  // An overlapped caller gets FALSE with ERROR_IO_PENDING even if the transfer has already ended
  // in UpdateInterestLocked; its record then holds the outcome.
  if (t->overlapped != nullptr) return Fail(ERROR_IO_PENDING);
  // The wait releases mutex_, which the I/O thread needs to finish the transfer. The caller's
  // shared pointer keeps the transfer alive after its queue drops it.
  ended_.wait(lock, [&] { return t->ended; });
  return Report(*t, transferred);
}

BOOL DeviceFile::Read(void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped) {
  if (!canRead_) return Fail(ERROR_ACCESS_DENIED);
  // A file opened as overlapped needs a record with every call, and one opened as synchronous
  // accepts none.
  if (overlapped_ != (overlapped != nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  // Room for byte 0 and at least one byte of the report.
  if (buffer == nullptr || length < 2) return Fail(ERROR_INVALID_PARAMETER);

  Lock lock(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  auto t = Start(Transfer::Kind::Read, overlapped);
  t->readBuffer = static_cast<BYTE*>(buffer);
  t->length = length;
  // With earlier reads still queued, trying this one now would give it a report that belongs to
  // them.
  if (reads_.empty()) {
    if (const auto outcome = ReadOnce(*t)) {
      if (outcome->status != ERROR_SUCCESS) {
        // Failed at once: never under way, so its event stays as it is; its record says why.
        if (overlapped != nullptr) overlapped->Internal = outcome->status;
        return Fail(outcome->status);
      }
      Finish(*t, outcome->status, outcome->transferred);
      return Report(*t, transferred);
    }
  }
  reads_.push_back(t);
  UpdateInterestLocked();
  return AwaitOrPending(lock, t, transferred);
}

BOOL DeviceFile::Write(const void* buffer, DWORD length, DWORD* transferred,
                       OVERLAPPED* overlapped) {
  if (!canWrite_) return Fail(ERROR_ACCESS_DENIED);
  if (overlapped_ != (overlapped != nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  if (buffer == nullptr || length == 0) return Fail(ERROR_INVALID_PARAMETER);

  Lock lock(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  auto t = Start(Transfer::Kind::Write, overlapped);
  const auto* bytes = static_cast<const BYTE*>(buffer);
  t->outgoing.assign(bytes, bytes + length);
  t->length = length;
  writes_.push_back(t);
  // PumpWrites needs mutex_, so it cannot take this transfer before the caller waits or returns.
  io_.QueueWrites(shared_from_this());
  return AwaitOrPending(lock, t, transferred);
}

// Tries one read without waiting; nullopt means no report is there yet. With a length of 9 and a
// report of 3 bytes, byte 0 is 0, bytes 1 to 3 hold the report, bytes 4 to 8 are zeroed and the
// count is 4.
std::optional<DeviceFile::Outcome> DeviceFile::ReadOnce(Transfer& t) {
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), t.readBuffer + 1, t.length - 1);
    if (n > 0) {
      const auto got = static_cast<DWORD>(n);
      t.readBuffer[0] = 0;
      std::fill(t.readBuffer + 1 + got, t.readBuffer + t.length, BYTE{0});
      return Outcome{ERROR_SUCCESS, got + 1};
    }
    // hidraw never ends a stream: end of file means the other side of the node has gone.
    if (n == 0) return Outcome{ERROR_DEVICE_NOT_CONNECTED, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    // hidraw fails a read with EIO once its device has gone.
    if (errno == EIO) return Outcome{ERROR_DEVICE_NOT_CONNECTED, 0};
    return Outcome{ErrorFromErrno(errno), 0};
  }
}

// Needs mutex_ held. The record is filled before the event is set, so that a thread woken by the
// event finds the final status and count.
void DeviceFile::Finish(Transfer& t, DWORD status, DWORD transferred) {
  t.ended = true;
  t.status = status;
  t.transferred = transferred;
  if (t.overlapped != nullptr) {
    t.overlapped->Internal = status;
    t.overlapped->InternalHigh = transferred;
    SignalEvent(t.event);
  }
  ended_.notify_all();
}

bool DeviceFile::IsPending(const OVERLAPPED* overlapped) const {
  auto same = [&](const std::shared_ptr<Transfer>& t) { return t->overlapped == overlapped; };
  // A cancelled write can remain in writing_ until the kernel returns, but counts as ended here.
  return std::any_of(reads_.begin(), reads_.end(), same) ||
         std::any_of(writes_.begin(), writes_.end(), same) ||
         (writing_ && !writing_->ended && same(writing_));
}

BOOL DeviceFile::Result(OVERLAPPED* overlapped, DWORD* transferred, bool wait) {
  if (overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  Lock lock(mutex_);
  if (IsPending(overlapped)) {
    if (!wait) return Fail(ERROR_IO_INCOMPLETE);
    ended_.wait(lock, [&] { return !IsPending(overlapped); });
  }
  // Ended transfers have left the queues, so the outcome comes from the caller's record, which
  // must stay valid until then.
  if (transferred != nullptr) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal != ERROR_SUCCESS) return Fail(static_cast<DWORD>(overlapped->Internal));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Needs mutex_ held, and UpdateInterestLocked afterwards, as a queue may now be empty. Synchronous
// transfers have no record, so only a null argument matches them.
bool DeviceFile::CancelMatching(OVERLAPPED* overlapped) {
  bool any = false;
  auto matches = [&](const std::shared_ptr<Transfer>& t) {
    return overlapped == nullptr || t->overlapped == overlapped;
  };
  for (auto* queue : {&reads_, &writes_}) {
    for (auto it = queue->begin(); it != queue->end();) {
      if (matches(*it)) {
        Finish(**it, ERROR_OPERATION_ABORTED, 0);
        it = queue->erase(it);
        any = true;
      } else {
        ++it;
      }
    }
  }
  // A write the kernel still holds goes on with its own copy of the data; its caller is free.
  if (writing_ && !writing_->ended && matches(writing_)) {
    Finish(*writing_, ERROR_OPERATION_ABORTED, 0);
    any = true;
  }
  return any;
}

BOOL DeviceFile::Cancel(OVERLAPPED* overlapped) {
  Lock lock(mutex_);
  const bool any = CancelMatching(overlapped);
  UpdateInterestLocked();
  if (!any) return Fail(ERROR_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

void DeviceFile::Close() {
  Lock lock(mutex_);
  // From here Read and Write refuse new transfers and the pump loops stop; the descriptor itself
  // stays open until the destructor.
  closed_ = true;
  CancelMatching(nullptr);
  UpdateInterestLocked();
}

void DeviceFile::OnReady(std::uint32_t epollEvents) {
  bool writesWaiting = false;
  {
    Lock lock(mutex_);
    // An error or hang-up also ends the wait for room, so that the next write is tried and meets
    // the actual error.
    if ((epollEvents & (EPOLLOUT | EPOLLERR | EPOLLHUP)) != 0) waitingForRoom_ = false;
    PumpReadsLocked();
    writesWaiting = !writes_.empty() && !waitingForRoom_;
  }
  // Called outside the block above because PumpWrites locks mutex_ itself.
  if (writesWaiting) PumpWrites();
}

void DeviceFile::PumpReadsLocked() {
  while (!closed_ && !reads_.empty()) {
    auto& t = *reads_.front();
    const auto outcome = ReadOnce(t);
    // Nothing more to read: the transfer stays at the front for the next readiness.
    if (!outcome) break;
    Finish(t, outcome->status, outcome->transferred);
    reads_.pop_front();
  }
  UpdateInterestLocked();
}

void DeviceFile::PumpWrites() {
  Lock lock(mutex_);
  while (!closed_ && !waitingForRoom_ && !writes_.empty()) {
    auto t = writes_.front();
    writes_.pop_front();
    writing_ = t;
    // Unlocked during the call so that Cancel, Close and new transfers are not held up; writing_
    // keeps this write visible to them meanwhile.
    lock.unlock();
    ssize_t n = 0;
    do {
      n = ::write(fd_.Get(), t->outgoing.data(), t->outgoing.size());
    } while (n < 0 && errno == EINTR);
    // Saved at once, since later calls may change errno.
    const int error = n < 0 ? errno : 0;
    lock.lock();
    writing_.reset();
    if (t->ended) continue;  // cancelled while in the kernel
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      // Back to the front, so that writes keep their order.
      writes_.push_front(t);
      waitingForRoom_ = true;
      break;
    }
    if (n < 0) {
      Finish(*t, ErrorFromErrno(error), 0);
    } else {
      Finish(*t, ERROR_SUCCESS, static_cast<DWORD>(n));
    }
  }
  UpdateInterestLocked();
}

// Needs mutex_ held. Brings the epoll registration in line with the queues: from interest 0, a
// queued read adds EPOLLIN (ADD), a write without room makes it EPOLLIN and EPOLLOUT (MOD), and
// once both are done it drops to 0 (DEL).
void DeviceFile::UpdateInterestLocked() {
  if (writes_.empty()) waitingForRoom_ = false;
  std::uint32_t want = 0;
  if (!closed_) {
    if (!reads_.empty()) want |= EPOLLIN;
    if (waitingForRoom_) want |= EPOLLOUT;
  }
  if (want == interest_) return;
  const int op = want == 0 ? EPOLL_CTL_DEL : (interest_ == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD);
  // A failed removal is accepted, as no transfer then depends on the watch.
  if (io_.Watch(op, fd_.Get(), id_, want) == 0 || op == EPOLL_CTL_DEL) {
    interest_ = want;
    return;
  }
  // A descriptor that cannot be watched would leave its transfers pending for ever.
  const DWORD error = ErrorFromErrno(errno);
  interest_ = 0;
  for (auto* queue : {&reads_, &writes_}) {
    for (auto& t : *queue) Finish(*t, error, 0);
    queue->clear();
  }
  waitingForRoom_ = false;
}

}  // namespace VexoLib::platform::linux_backend
