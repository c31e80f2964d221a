// The calling thread's loop for a host that runs a loop of its own (GLib, Qt, asio): the
// descriptor it waits on and the time until the next tick.
//
// The descriptor shows what the queue holds; MessageLoop.cpp calls ShowReadiness after every
// change, so it turns readable at a post from any thread, and turns unreadable once a pump has
// taken everything, with no thread of ours polling anything. A thread that never asks for it
// pays nothing: no descriptor, one test per change.
#include <algorithm>
#include <limits>

#include "LoopQueue.h"

namespace VexoLib::platform {

namespace loop {

void ShowReadiness(Queue& q) {
  if (!q.descriptor) return;
  const bool posted = q.quit || !q.posted.empty();
  if (posted != q.shownPosted) {
    q.descriptor->ShowPosted(posted);
    q.shownPosted = posted;
  }
  const std::uint64_t due = NextWake(q);
  if (due != q.shownDue) {
    q.descriptor->ShowNextTick(due);
    q.shownDue = due;
  }
}

}  // namespace loop

int MessageLoopDescriptor() {
  const auto& q = loop::OwnQueue();
  std::lock_guard lock(loop::R().mutex);
  if (!q->descriptor) {
    q->descriptor = loop::LoopDescriptor::Open();
    if (!q->descriptor) return -1;
    // A new descriptor shows nothing yet: tell it all there is.
    q->shownPosted = false;
    q->shownDue = loop::kNever;
    loop::ShowReadiness(*q);
  }
  return q->descriptor->Get();
}

std::int32_t MillisecondsUntilNextTick() {
  const auto& q = loop::OwnQueue();
  std::uint64_t due = loop::kNever;
  {
    std::lock_guard lock(loop::R().mutex);
    due = loop::NextWake(*q);
  }
  if (due == loop::kNever) return -1;
  // Outside the lock, as everywhere in the loop: the simulated clock has a lock of its own. Read
  // after the due time, so that a host that waits this long never wakes before it.
  const std::uint64_t now = NowMs();
  if (due <= now) return 0;
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(due - now, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace VexoLib::platform
