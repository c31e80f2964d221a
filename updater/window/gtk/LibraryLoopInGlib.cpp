#include "LibraryLoopInGlib.h"

#include <glib-unix.h>

#include <cstdint>

#include <vexolib/MessageLoop.h>

namespace TiloWindow {

namespace {
// Without the descriptor, a message posted to the loop (a device change) waits this long at
// most: the time of the device object's own ticks.
constexpr std::int32_t kLongestWaitMs = 100;
}  // namespace

LibraryLoopInGlib::LibraryLoopInGlib() {
  const int fd = VexoLib::MessageLoopDescriptor();
  if (fd >= 0) {
    watchesDescriptor_ = true;
    source_ = g_unix_fd_add(fd, G_IO_IN, &LibraryLoopInGlib::OnReadable, this);
  } else {
    ArmTimeout();
  }
}

LibraryLoopInGlib::~LibraryLoopInGlib() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean LibraryLoopInGlib::OnReadable(gint, GIOCondition, gpointer) {
  // A quit posted to this thread's library loop is not this program's way to end: GTK's is.
  VexoLib::PumpMessages();
  return G_SOURCE_CONTINUE;
}

gboolean LibraryLoopInGlib::OnDue(gpointer self) {
  VexoLib::PumpMessages();
  auto* loop = static_cast<LibraryLoopInGlib*>(self);
  loop->source_ = 0;
  loop->ArmTimeout();
  return G_SOURCE_REMOVE;
}

void LibraryLoopInGlib::ArmTimeout() {
  const std::int32_t due = VexoLib::MillisecondsUntilNextTick();
  const std::int32_t wait = due < 0 || due > kLongestWaitMs ? kLongestWaitMs : due;
  source_ = g_timeout_add(static_cast<guint>(wait), &LibraryLoopInGlib::OnDue, this);
}

}  // namespace TiloWindow
