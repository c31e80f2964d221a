#include "BackgroundWorker.h"

#include <stdexcept>

namespace VexoLib {

BackgroundWorker::BackgroundWorker()
    : cancelEvent_(platform::CreateEventW(nullptr, platform::TRUE, platform::FALSE, nullptr)) {
  if (cancelEvent_ == nullptr) throw std::runtime_error("Cannot create an event for a worker.");
}

BackgroundWorker::~BackgroundWorker() {
  cancel_.store(true);
  platform::SetEvent(cancelEvent_);
  std::unique_ptr<Thread> thread;
  {
    std::lock_guard lock(mutex_);
    thread = std::move(thread_);
  }
  thread.reset();  // joins
  platform::CloseHandle(cancelEvent_);
}

bool BackgroundWorker::IsBusy() const {
  std::lock_guard lock(mutex_);
  return thread_ && thread_->IsAlive();
}

bool BackgroundWorker::WaitForEnd(platform::DWORD ms) {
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
    platform::ResetEvent(cancelEvent_);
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
  platform::SetEvent(cancelEvent_);
}

bool BackgroundWorker::SleepUnlessCancelled(platform::DWORD ms) {
  return platform::WaitForSingleObject(cancelEvent_, ms) == platform::WAIT_OBJECT_0;
}

}  // namespace VexoLib
