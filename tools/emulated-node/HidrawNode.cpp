/*
 * Serves FUSE requests on a single hidraw-like file and carries reports between the programs that
 * opened it and the bridge model. Write hands a report to the model in the same call; the answers
 * pass through Answer to Deliver, either at once or by way of a timed queue that a second thread
 * empties. Deliver completes a waiting read or fills a descriptor's queue, which Read and Poll
 * then look at. The descriptor table and gone_ are guarded by mutex_: the FUSE callbacks take it,
 * while Deliver, Notify and Vanish rely on their caller holding it.
 */
#include "HidrawNode.h"

#define FUSE_USE_VERSION 34
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "HidrawIoctls.h"

namespace vexo_node {

namespace {

// FUSE gives the root directory inode 1, so the file takes the next number.
constexpr fuse_ino_t kNodeIno = 2;
// hidraw keeps this many reports per descriptor and drops what comes on top.
constexpr std::size_t kQueueLimit = 64;
// The upper bound for a write that is accepted at all; one between the report's size and this
// bound is cut to the report.
constexpr std::size_t kMaxWrite = 4096;
constexpr std::uint8_t kTargetInformation = 0xCC;

struct stat Attributes(fuse_ino_t ino) {
  // The size stays 0. Reads still arrive, because Open sets direct_io and the kernel then does not
  // stop them at the size.
  struct stat st {};
  st.st_ino = ino;
  st.st_uid = ::getuid();
  st.st_gid = ::getgid();
  if (ino == FUSE_ROOT_ID) {
    st.st_mode = S_IFDIR | 0755;
    st.st_nlink = 2;
  } else {
    st.st_mode = S_IFREG | 0660;
    st.st_nlink = 1;
  }
  return st;
}

void OnInterrupt(fuse_req_t req, void* node) { static_cast<HidrawNode*>(node)->Interrupted(req); }

}  // namespace

// Keeps references to all three arguments, so they must outlive the node.
HidrawNode::HidrawNode(const Options& options, VexoLib::emulator::VexoBridge& bridge,
                       RunRecord& record)
    : queriesAwaited_(options.holdQueries), options_(options), bridge_(bridge), record_(record) {}

void HidrawNode::Lookup(fuse_req_t req, std::uint64_t parent, const char* name) {
  const std::lock_guard lock(mutex_);
  if (parent != FUSE_ROOT_ID || options_.nodeName != name) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  // Both time-outs stay 0, so the kernel caches neither the name nor the attributes.
  fuse_entry_param entry{};
  entry.ino = kNodeIno;
  entry.attr = Attributes(kNodeIno);
  fuse_reply_entry(req, &entry);
}

void HidrawNode::GetAttr(fuse_req_t req, std::uint64_t ino) {
  const std::lock_guard lock(mutex_);
  if (ino != FUSE_ROOT_ID && ino != kNodeIno) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  const struct stat st = Attributes(ino);
  fuse_reply_attr(req, &st, 0.0);
}

void HidrawNode::Open(fuse_req_t req, std::uint64_t ino, int flags, std::uint64_t& fh) {
  const std::lock_guard lock(mutex_);
  if (ino != kNodeIno) {
    fuse_reply_err(req, EISDIR);
    return;
  }
  if (gone_) {
    fuse_reply_err(req, ENODEV);
    return;
  }
  // The access modes are values, not separate bits: O_RDONLY is 0 and could not be found with a
  // bit test.
  const int mode = flags & O_ACCMODE;
  const bool reads = mode == O_RDONLY || mode == O_RDWR;
  const bool writes = mode == O_WRONLY || mode == O_RDWR;
  const auto& transport = bridge_.transport;
  if ((writes && transport.refuseOpenForWriting) || (reads && transport.refuseOpenForReading)) {
    fuse_reply_err(req, EACCES);
    return;
  }
  // Handles count up from 1 and are not reused, so a stale one cannot reach a later descriptor's
  // queue.
  fh = nextFh_++;
  files_[fh].readable = reads;
  // The reply is built from this structure and not from the caller's, so the handle and flags have
  // to be set here.
  fuse_file_info fi{};
  fi.fh = fh;
  fi.direct_io = 1;
  fi.nonseekable = 1;
  fuse_reply_open(req, &fi);
}

void HidrawNode::Read(fuse_req_t req, std::size_t size, std::uint64_t fh, int flags) {
  const std::lock_guard lock(mutex_);
  auto it = files_.find(fh);
  if (it == files_.end()) {
    fuse_reply_err(req, EBADF);
    return;
  }
  auto& file = it->second;
  // Looked at before gone_, so that reports queued before the unit went can still be read; EIO
  // follows once they are used up.
  if (!file.queue.empty()) {
    const auto report = std::move(file.queue.front());
    file.queue.pop_front();
    // The report has already left the queue: a read of 16 bytes gets its first 16, and the rest is
    // lost.
    fuse_reply_buf(req, reinterpret_cast<const char*>(report.data()), std::min(size, report.size()));
    return;
  }
  if (gone_) {
    fuse_reply_err(req, EIO);
    return;
  }
  if ((flags & O_NONBLOCK) != 0) {
    fuse_reply_err(req, EAGAIN);
    return;
  }
  // Left without a reply for now. Whoever replies later, be it Deliver, Interrupted or Vanish,
  // also takes the entry out, since a FUSE request may be answered only once.
  file.waiting.push_back({req, size});
  fuse_req_interrupt_func(req, OnInterrupt, this);
}

// A request that has been answered in the meantime is in no list, and nothing is sent for it.
void HidrawNode::Interrupted(fuse_req_t req) {
  const std::lock_guard lock(mutex_);
  for (auto& [fh, file] : files_) {
    auto it = std::find_if(file.waiting.begin(), file.waiting.end(),
                           [&](const WaitingRead& w) { return w.req == req; });
    if (it != file.waiting.end()) {
      file.waiting.erase(it);
      fuse_reply_err(req, EINTR);
      return;
    }
  }
}

void HidrawNode::Write(fuse_req_t req, const char* data, std::size_t size) {
  const std::lock_guard lock(mutex_);
  if (gone_) {
    fuse_reply_err(req, ENODEV);
    return;
  }
  if (size == 0 || size > kMaxWrite) {
    fuse_reply_err(req, EINVAL);
    return;
  }
  // Zeroed first, so a short write reaches the model padded with zeros.
  VexoLib::emulator::Report report{};
  std::memcpy(report.data(), data, std::min(size, report.size()));
  record_.Frame(report);
  const auto answers = bridge_.Handle(report);
  fuse_reply_write(req, size);
  // With three queries to hold, the first two requests only store their answers; the third adds
  // its own, brings the count to 0 and sends all of them in request order. Answers to other
  // reports are not held and may overtake them.
  if (queriesAwaited_ > 0 && report[1] == kTargetInformation) {
    heldAnswers_.insert(heldAnswers_.end(), answers.begin(), answers.end());
    if (--queriesAwaited_ == 0) Answer(std::exchange(heldAnswers_, {}));
  } else {
    Answer(answers);
  }
  // Comes last, so the write that makes the unit go still succeeds and its undelayed answers go
  // out. Delayed ones are dropped by the delivery thread.
  if (bridge_.Gone()) Vanish();
}

void HidrawNode::Answer(const std::vector<VexoLib::emulator::Report>& answers) {
  for (const auto& answer : answers) {
    // Zero must bypass the timed queue: Run starts the thread that empties it only for a non-zero
    // delay.
    if (options_.answerDelayMs == 0) {
      Deliver(answer);
    } else {
      DeliverLater(options_.answerDelayMs, answer);
    }
  }
}

void HidrawNode::DeliverLater(std::uint32_t delayMs, const VexoLib::emulator::Report& answer) {
  // Write reaches this with mutex_ held, so the lock order is mutex_ first, then laterMutex_.
  const std::lock_guard lock(laterMutex_);
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
  // Never before an answer that was queued first.
  if (!later_.empty() && due < later_.back().due) due = later_.back().due;
  later_.push_back({due, answer});
  laterChanged_.notify_one();
}

void HidrawNode::DeliverWhenDue() {
  std::unique_lock lock(laterMutex_);
  for (;;) {
    if (stopping_) return;
    if (later_.empty()) {
      laterChanged_.wait(lock);
      continue;
    }
    // A wake-up before the due time (a new entry, a stop or a spurious one) goes round again to
    // check stopping_. The front entry stays the same meanwhile, as only this thread removes
    // entries.
    if (laterChanged_.wait_until(lock, later_.front().due) != std::cv_status::timeout &&
        std::chrono::steady_clock::now() < later_.front().due) {
      continue;
    }
    const VexoLib::emulator::Report answer = later_.front().answer;
    later_.pop_front();
    // Released before mutex_ is taken. Holding both here would reverse the order used by Write,
    // and the two threads could deadlock.
    lock.unlock();
    {
      const std::lock_guard node(mutex_);
      // A device that has gone answers nothing more.
      if (!gone_) Deliver(answer);
    }
    lock.lock();
  }
}

void HidrawNode::Deliver(const VexoLib::emulator::Report& answer) {
  // A device without numbered reports: the report as it comes, without byte 0.
  const InputReport report(answer.begin() + 1, answer.end());
  for (auto& [fh, file] : files_) {
    if (!file.readable) continue;
    // Reads wait only while the queue is empty, so serving the waiting one first keeps the reports
    // in order.
    if (!file.waiting.empty()) {
      const auto waiting = file.waiting.front();
      file.waiting.pop_front();
      fuse_reply_buf(waiting.req, reinterpret_cast<const char*>(report.data()),
                     std::min(waiting.size, report.size()));
      continue;
    }
    if (file.queue.size() < kQueueLimit) file.queue.push_back(report);
    Notify(file);
  }
}

// A poll handle serves for one notification. It is cleared afterwards, and the next Poll brings a
// new one.
void HidrawNode::Notify(OpenFile& file) {
  if (file.ph == nullptr) return;
  fuse_lowlevel_notify_poll(file.ph);
  fuse_pollhandle_destroy(file.ph);
  file.ph = nullptr;
}

// Queued reports are left in place for Read to hand out.
void HidrawNode::Vanish() {
  gone_ = true;
  for (auto& [fh, file] : files_) {
    for (const auto& waiting : file.waiting) fuse_reply_err(waiting.req, EIO);
    file.waiting.clear();
    Notify(file);
  }
  for (const auto& path : options_.removeOnVanish) {
    ::umount2(path.c_str(), MNT_DETACH);
    // Only the stand-ins that the tool laid out on a tmpfs of the namespace: a path elsewhere is
    // a real file, and never the emulator's to remove.
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0 || fs.f_type != TMPFS_MAGIC) continue;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
}

// The node owns the handle it is given and must destroy it once: here, when a newer one replaces
// it, in Notify or in Release.
void HidrawNode::Poll(fuse_req_t req, std::uint64_t fh, fuse_pollhandle* ph) {
  const std::lock_guard lock(mutex_);
  auto it = files_.find(fh);
  if (it == files_.end()) {
    if (ph != nullptr) fuse_pollhandle_destroy(ph);
    fuse_reply_err(req, EBADF);
    return;
  }
  auto& file = it->second;
  if (ph != nullptr) {
    if (file.ph != nullptr) fuse_pollhandle_destroy(file.ph);
    file.ph = ph;
  }
  unsigned events = POLLOUT | POLLWRNORM;
  if (!file.queue.empty()) events |= POLLIN | POLLRDNORM;
  if (gone_) events |= POLLHUP | POLLERR;
  fuse_reply_poll(req, events);
}

void HidrawNode::Ioctl(fuse_req_t req, unsigned command, std::size_t outSize) {
  const std::lock_guard lock(mutex_);
  if (gone_) {
    fuse_reply_err(req, ENODEV);
    return;
  }
  const auto answer = HidrawIoctlAnswer(command);
  if (!answer) {
    fuse_reply_err(req, ENOTTY);
    return;
  }
  // The caller may have asked for fewer bytes than the answer holds.
  fuse_reply_ioctl(req, 0, answer->data(), std::min(outSize, answer->size()));
}

void HidrawNode::Release(fuse_req_t req, std::uint64_t fh) {
  const std::lock_guard lock(mutex_);
  auto it = files_.find(fh);
  if (it != files_.end()) {
    if (it->second.ph != nullptr) fuse_pollhandle_destroy(it->second.ph);
    files_.erase(it);
  }
  // Error 0 is how success is reported for a release.
  fuse_reply_err(req, 0);
}

}  // namespace vexo_node
