/*
 * Lets a starter give up on a request thread: the thread registers its handles through
 * Cancellable, and Abandon sets the flag and cancels their transfers under the same mutex.
 * ExchangeRuns keeps weak references, so AbandonAll reaches just the runs that something still
 * owns.
 */
#include "ExchangeRun.h"

#include <algorithm>

namespace VexoLib {

ExchangeRun::Cancellable::Cancellable(ExchangeRun& run,
                                      std::initializer_list<platform::HANDLE> handles)
    : run_(run) {
  std::lock_guard lock(run_.mutex_);
  for (platform::HANDLE h : handles) {
    if (h != nullptr && h != platform::InvalidHandle()) run_.handles_.push_back(h);
  }
}

ExchangeRun::Cancellable::~Cancellable() {
  std::lock_guard lock(run_.mutex_);
  run_.handles_.clear();
}

void ExchangeRun::Abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  // Under the lock: the thread cannot close a handle while it is being cancelled.
  for (platform::HANDLE h : handles_) platform::CancelIoEx(h, nullptr);
}

bool ExchangeRun::Abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

std::optional<std::uint8_t> ExchangeRun::Outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

platform::DWORD ExchangeRun::WaitMs(platform::DWORD ms) const {
  if (!starterDeadline_) return ms;
  const std::uint64_t now = platform::GetTickCount64();
  // The added 1 puts the end past the deadline: with ms 10000 and a deadline 15000 ahead, the wait
  // is 15001. A deadline already past gives 0, and ms stands.
  const std::uint64_t pastStarter = *starterDeadline_ >= now ? *starterDeadline_ - now + 1 : 0;
  return static_cast<platform::DWORD>(std::max<std::uint64_t>(ms, pastStarter));
}

void ExchangeRuns::Add(const std::shared_ptr<ExchangeRun>& run) {
  std::lock_guard lock(mutex_);
  std::erase_if(runs_, [](const auto& r) { return r.expired(); });
  runs_.push_back(run);
}

void ExchangeRuns::AbandonAll() {
  std::vector<std::shared_ptr<ExchangeRun>> live;
  {
    std::lock_guard lock(mutex_);
    for (const auto& r : runs_) {
      if (auto run = r.lock()) live.push_back(std::move(run));
    }
  }
  // Outside the list's lock, so cancelling does not hold up Add; the strong references keep the
  // runs alive meanwhile.
  for (const auto& run : live) run->Abandon();
}

}  // namespace VexoLib
