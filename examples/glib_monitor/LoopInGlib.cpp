/*
 * Lets GLib's main loop drive the library's loop of the calling thread. GLib calls PumpLibraryLoop
 * when the descriptor is readable, and a false result from PumpMessages ends the main loop as
 * well.
 */
#include "LoopInGlib.h"

#include <glib-unix.h>

#include <iostream>

#include <vexolib/MessageLoop.h>

namespace {

struct Attached {
  GMainLoop* mainLoop = nullptr;
  bool quit = false;
};

gboolean PumpLibraryLoop(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
  if (VexoLib::PumpMessages()) return G_SOURCE_CONTINUE;
  auto* attached = static_cast<Attached*>(data);
  // G_SOURCE_REMOVE already destroys this source, so the flag keeps RunInGlibMainLoop from
  // removing it again.
  attached->quit = true;
  g_main_loop_quit(attached->mainLoop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int RunInGlibMainLoop(GMainLoop* mainLoop) {
  const int fd = VexoLib::MessageLoopDescriptor();
  if (fd < 0) {
    std::cerr << "This platform has no descriptor for the library's loop.\n";
    return 1;
  }
  Attached attached{mainLoop};
  const guint source = g_unix_fd_add(fd, G_IO_IN, PumpLibraryLoop, &attached);
  g_main_loop_run(mainLoop);
  // Ended otherwise than by the library's quit: the watch must not outlive `attached`.
  if (!attached.quit) g_source_remove(source);
  return 0;
}
