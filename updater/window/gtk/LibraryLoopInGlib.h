// The library's message loop of the calling thread as a source of GLib's main loop, so that a
// GTK program runs the device object's ticks and device-change messages from its own loop:
// GLib watches the loop's descriptor and pumps the loop when it turns readable, which it does
// when a tick or a message is due. Where the platform has no such descriptor, a timeout of its
// own pumps the loop when its next tick is due. No thread, nothing polled in between.
#pragma once

#include <glib.h>

namespace TiloWindow {

class LibraryLoopInGlib {
 public:
  // Attaches to the thread-default main context; on the thread whose library loop it pumps.
  LibraryLoopInGlib();
  ~LibraryLoopInGlib();
  LibraryLoopInGlib(const LibraryLoopInGlib&) = delete;
  LibraryLoopInGlib& operator=(const LibraryLoopInGlib&) = delete;

  // Whether the descriptor is watched (false: the timeout stands in for it).
  [[nodiscard]] bool WatchesDescriptor() const { return watchesDescriptor_; }

 private:
  static gboolean OnReadable(gint fd, GIOCondition condition, gpointer self);
  static gboolean OnDue(gpointer self);
  void ArmTimeout();

  guint source_ = 0;
  bool watchesDescriptor_ = false;
};

}  // namespace TiloWindow
