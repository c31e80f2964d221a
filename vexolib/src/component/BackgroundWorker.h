// A background worker: runs its work routine on a thread of its own, once at a time, and
// offers a cancellation request that the routine tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "../../platform/Platform.h"
#include "Thread.h"
#include "WorkerWake.h"

namespace VexoLib {

class BackgroundWorker {
 public:
  using DoWork = std::function<void(BackgroundWorker& sender)>;

  // `wake`: shared with whatever wakes the routine (Wake); one of its own when not given.
  explicit BackgroundWorker(std::shared_ptr<WorkerWake> wake = std::make_shared<WorkerWake>());
  ~BackgroundWorker();  // requests cancellation and waits for the routine to end
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  bool WorkerReportsProgress = false;
  bool WorkerSupportsCancellation = false;
  void SetDoWork(DoWork work) { work_ = std::move(work); }

  // Starts the routine; throws std::logic_error while it still runs.
  void RunWorkerAsync();
  // Asks the routine to end; throws std::logic_error when cancellation is not supported.
  void CancelAsync();
  [[nodiscard]] bool CancellationPending() const { return cancel_.load(); }
  [[nodiscard]] bool IsBusy() const;
  // True once the routine has ended, waiting for that at most `ms`.
  bool WaitForEnd(std::uint32_t ms);

  // The routine's pause: returns early, with true, once cancellation is requested.
  bool SleepUnlessCancelled(std::uint32_t ms);
  // The routine's pause until the platform clock reads `deadlineMs` (platform::NowMs); Wake
  // does not end it. True, at once, once cancellation is requested.
  bool SleepUntilUnlessCancelled(std::uint64_t deadlineMs);
  // The routine's pause until Wake, however long; true, at once, once cancellation is requested.
  bool SleepUntilWokenUnlessCancelled();
  // Ends the routine's SleepUntilWokenUnlessCancelled; from any thread. A wake that comes while the
  // routine is not pausing ends its next pause until woken at once.
  void Wake();

 private:
  DoWork work_;
  std::atomic<bool> cancel_{false};
  // Interrupted by a cancellation (which cancel_ keeps) and woken by Wake.
  std::shared_ptr<WorkerWake> wake_;
  mutable std::mutex mutex_;
  std::unique_ptr<Thread> thread_;
};

}  // namespace VexoLib
