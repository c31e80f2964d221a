/*
 * One mutex guards the outcome, the abandoned flag and the device list, so a run either ends or is
 * abandoned, whichever takes the lock first. The two events are waited on outside that mutex, so a
 * pause never holds up Abandon. RunList holds weak references and stops its runs through Abandon
 * and AwaitFinish.
 */
#include "Run.h"

#include <algorithm>

namespace VexoLib {

std::optional<std::uint8_t> Run::Outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

std::optional<std::uint8_t> Run::Abandon() {
  std::lock_guard lock(mutex_);
  if (outcome_) return outcome_;
  if (abandoned_) return std::nullopt;
  abandoned_ = true;
  wake_.Set();
  // Under the lock, so that the run cannot close a device between the look and the cancel.
  // The cancel is sticky: a transfer the run starts later fails at once.
  for (platform::HidDevice* device : devices_) device->Cancel();
  return std::nullopt;
}

bool Run::Abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

bool Run::Pause(std::uint32_t ms) { return !wake_.Wait(ms); }

void Run::Track(platform::HidDevice* device) {
  std::lock_guard lock(mutex_);
  if (abandoned_) device->Cancel();
  devices_.push_back(device);
}

void Run::Untrack(platform::HidDevice* device) {
  std::lock_guard lock(mutex_);
  std::erase(devices_, device);
}

std::uint32_t Run::WaitMs(std::uint32_t ms) const {
  if (!starterDeadline_ || ms == platform::kForever) return ms;
  const std::uint64_t now = platform::NowMs();
  // With 1000 ms asked at clock 5000, a deadline of 6000 gives 1001, which wins; a deadline of
  // 5500 gives 501 and the 1000 stands. A deadline already passed gives 0, as the unsigned
  // subtraction would wrap.
  const std::uint64_t pastStarter = *starterDeadline_ >= now ? *starterDeadline_ - now + 1 : 0;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(ms, pastStarter));
}

void Run::Finished() { finished_.Set(); }

bool Run::AwaitFinish(std::uint32_t limitMs) { return finished_.Wait(limitMs); }

void RunList::Add(const std::shared_ptr<Run>& run) {
  std::lock_guard lock(mutex_);
  std::erase_if(runs_, [](const auto& r) { return r.expired(); });
  runs_.push_back(run);
}

void RunList::AbandonAll() {
  std::vector<std::shared_ptr<Run>> live;
  {
    std::lock_guard lock(mutex_);
    for (const auto& r : runs_) {
      if (auto run = r.lock()) live.push_back(std::move(run));
    }
  }
  // Every run is abandoned before the first wait, so they wind down side by side. The list's lock
  // is already released, and the shared pointers keep each run alive until its wait returns.
  for (const auto& run : live) run->Abandon();
  for (const auto& run : live) run->AwaitFinish(platform::kForever);
}

}  // namespace VexoLib
