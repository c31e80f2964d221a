/*
 * Settles the race between a run reaching its end and someone abandoning it: End and Abandon take
 * the same lock, and whichever comes first decides. Abandonment wakes the run's pauses and cancels
 * its tracked transfers, and AwaitFinish repeats the cancel until Finished is signalled. RunList
 * does this for several runs at once.
 */
#include "RunControl.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace VexoLib::programming {

using namespace platform;

namespace {
constexpr DWORD kCancelRetryMs = 10;
}  // namespace

RunControl::RunControl()
    : wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (wake_ == nullptr || finished_ == nullptr) {
    // The destructor does not run after a throwing constructor, so the event that was created is
    // closed here.
    if (wake_ != nullptr) CloseHandle(wake_);
    if (finished_ != nullptr) CloseHandle(finished_);
    throw std::runtime_error("Cannot create an event for a programming run.");
  }
}

RunControl::~RunControl() {
  CloseHandle(wake_);
  CloseHandle(finished_);
}

bool RunControl::End(std::atomic<std::uint8_t>& results, std::atomic<std::int32_t>& progress,
                     std::uint8_t outcome) {
  std::lock_guard lock(mutex_);
  if (abandoned_) return false;
  outcome_ = outcome;
  results.store(outcome);
  progress.store(-1);
  return true;
}

std::optional<std::uint8_t> RunControl::Abandon() {
  std::lock_guard lock(mutex_);
  // A run that has ended keeps its outcome; abandoning it then changes nothing.
  if (outcome_) return outcome_;
  if (abandoned_) return std::nullopt;
  abandoned_ = true;
  SetEvent(wake_);
  CancelLocked();
  return std::nullopt;
}

void RunControl::CancelLocked() {
  // Under the lock, so that the run cannot close a handle between the look and the cancel.
  // A synchronous write is cancelled as well as the overlapped read.
  if (write_ != nullptr) CancelIoEx(write_, nullptr);
  // A null record cancels every request of this process on the handle.
  if (read_ != nullptr) CancelIoEx(read_, nullptr);
}

void RunControl::CancelTransfers() {
  std::lock_guard lock(mutex_);
  if (abandoned_) CancelLocked();
}

bool RunControl::AwaitFinish(DWORD limitMs) {
  // The limit is counted in whole 10 ms waits, so 25 allows three of them, and 0 goes straight to
  // the final look.
  for (DWORD waited = 0; limitMs == INFINITE || waited < limitMs; waited += kCancelRetryMs) {
    if (WaitForSingleObject(finished_, kCancelRetryMs) == WAIT_OBJECT_0) return true;
    CancelTransfers();
  }
  return WaitForSingleObject(finished_, 0) == WAIT_OBJECT_0;
}

void RunControl::Finished() { SetEvent(finished_); }

bool RunControl::Abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

std::optional<std::uint8_t> RunControl::Outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

// The event stays set after abandonment, so every later pause returns false at once.
bool RunControl::Pause(DWORD ms) { return WaitForSingleObject(wake_, ms) != WAIT_OBJECT_0; }

void RunControl::Track(HANDLE write, HANDLE read) {
  std::lock_guard lock(mutex_);
  write_ = write;
  read_ = read;
}

void RunControl::Untrack() { Track(nullptr, nullptr); }

void RunList::Add(const std::shared_ptr<RunControl>& run) {
  std::lock_guard lock(mutex_);
  std::erase_if(runs_, [](const auto& r) { return r.expired(); });
  runs_.push_back(run);
}

void RunList::Forget(const RunControl* run) {
  std::lock_guard lock(mutex_);
  std::erase_if(runs_, [&](const auto& r) {
    const auto live = r.lock();
    return !live || live.get() == run;
  });
}

void RunList::AbandonAll() {
  // Owning copies keep the runs alive and let the lock go before the waiting, so a run can still
  // call Forget meanwhile.
  std::vector<std::shared_ptr<RunControl>> live;
  {
    std::lock_guard lock(mutex_);
    for (const auto& r : runs_) {
      if (auto run = r.lock()) live.push_back(std::move(run));
    }
  }
  // All are abandoned before the first wait, so they wind down side by side.
  for (const auto& run : live) run->Abandon();
  for (const auto& run : live) run->AwaitFinish(INFINITE);
}

}  // namespace VexoLib::programming
