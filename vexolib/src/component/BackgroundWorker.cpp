#include "BackgroundWorker.h"

#include <stdexcept>

namespace VexoLib {

BackgroundWorker::BackgroundWorker(std::shared_ptr<WorkerWake> wake) : wake_(std::move(wake)) {}

BackgroundWorker::~BackgroundWorker() {
  cancel_.store(true);
  wake_->Interrupt();
  std::unique_ptr<Thread> thread;
  {
    std::lock_guard lock(mutex_);
    thread = std::move(thread_);
  }
  thread.reset();  // joins
}

bool BackgroundWorker::IsBusy() const {
  std::lock_guard lock(mutex_);
  return thread_ && thread_->IsAlive();
}

bool BackgroundWorker::WaitForEnd(std::uint32_t ms) {
  Thread* thread = nullptr;
  {
    std::lock_guard lock(mutex_);
    thread = thread_.get();
  }
  // Only the worker's owner starts it or destroys it, and that is who waits here: the thread
  // object outlives this wait.
  return thread == nullptr || thread->WaitFor(ms);
}

void BackgroundWorker::RunWorkerAsync() {
  std::unique_ptr<Thread> previous;
  {
    std::lock_guard lock(mutex_);
    if (thread_ && thread_->IsAlive()) {
      throw std::logic_error(
          "This BackgroundWorker is currently busy and cannot run multiple tasks concurrently.");
    }
    previous = std::move(thread_);
    cancel_.store(false);
    wake_->Reset();
    thread_ = std::make_unique<Thread>([this] {
      if (work_) work_(*this);
    });
  }
  previous.reset();  // an ended routine's thread is joined here
}

void BackgroundWorker::CancelAsync() {
  if (!WorkerSupportsCancellation) {
    throw std::logic_error("This BackgroundWorker states that it doesn't support cancellation.");
  }
  cancel_.store(true);
  wake_->Interrupt();
}

bool BackgroundWorker::SleepUnlessCancelled(std::uint32_t ms) {
  return SleepUntilUnlessCancelled(platform::NowMs() + ms);
}

bool BackgroundWorker::SleepUntilUnlessCancelled(std::uint64_t deadlineMs) {
  for (;;) {
    if (cancel_.load()) return true;
    const std::uint64_t now = platform::NowMs();
    if (now >= deadlineMs) return false;
    const std::uint64_t left = deadlineMs - now;
    // A wake also ends this wait: it stays taken for the next SleepUntilWokenUnlessCancelled.
    wake_->Wait(left >= platform::kForever ? platform::kForever - 1 : static_cast<std::uint32_t>(left));
  }
}

bool BackgroundWorker::SleepUntilWokenUnlessCancelled() {
  for (;;) {
    if (cancel_.load()) return true;
    if (wake_->TakeWake()) return false;
    wake_->Wait(platform::kForever);
  }
}

void BackgroundWorker::Wake() { wake_->Wake(); }

}  // namespace VexoLib
