// Events on the real clock for the backends of real systems: a flag under a mutex with a
// condition variable. A timed wait that runs out looks at the flag once more before it gives
// up (the predicate form of wait_for does), so a thread resumed after its deadline still sees
// a Set that came meanwhile.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "../Platform.h"

namespace VexoLib::platform {

struct Event::Impl {
  explicit Impl(Reset r) : automatic(r == Reset::Automatic) {}
  const bool automatic;
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

Event::Event(Reset reset) : impl_(std::make_unique<Impl>(reset)) {}
Event::~Event() = default;

void Event::Set() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->set = true;
  }
  // Everyone: a manual event releases every waiter, an automatic one the first that looks.
  impl_->changed.notify_all();
}

void Event::Clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->set = false;
}

bool Event::Wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(impl_->mutex);
  const auto isSet = [this] { return impl_->set; };
  bool seen = false;
  if (timeoutMs == kForever) {
    impl_->changed.wait(lock, isSet);
    seen = true;
  } else {
    seen = impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet);
  }
  if (seen && impl_->automatic) impl_->set = false;
  return seen;
}

}  // namespace VexoLib::platform
