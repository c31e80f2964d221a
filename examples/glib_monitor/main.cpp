// The device monitor on GLib's main loop, as a GTK or GIO program would host the library: the
// same monitor as examples/device_monitor, whose message loop here is one source among GLib's.
// Enter, the end of standard input, SIGINT or SIGTERM ends it.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <memory>
#include <string_view>

#include "DeviceMonitor.h"
#include "LoopInGlib.h"

namespace {

gboolean OnInput(gint fd, GIOCondition /*condition*/, gpointer data) {
  char buffer[256];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  const bool lineUnderWay = n > 0 && std::string_view(buffer, static_cast<std::size_t>(n))
                                             .find('\n') == std::string_view::npos;
  if (lineUnderWay || (n < 0 && errno == EINTR)) return G_SOURCE_CONTINUE;
  static_cast<DeviceMonitor*>(data)->RequestQuit();
  return G_SOURCE_REMOVE;
}

gboolean OnSignal(gpointer data) {
  static_cast<DeviceMonitor*>(data)->RequestQuit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  const std::unique_ptr<GMainLoop, void (*)(GMainLoop*)> mainLoop(g_main_loop_new(nullptr, FALSE),
                                                                  g_main_loop_unref);
  DeviceMonitor monitor(std::cout);
  std::cout << "Press Enter to quit.\n";
  // Each ends through the monitor, so that its device object is finished as usual.
  const guint input = g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                                    OnInput, &monitor);
  const guint interrupt = g_unix_signal_add(SIGINT, OnSignal, &monitor);
  const guint terminate = g_unix_signal_add(SIGTERM, OnSignal, &monitor);
  const int code = monitor.Run([&] { return RunInGlibMainLoop(mainLoop.get()); });
  for (const guint source : {interrupt, terminate}) g_source_remove(source);
  if (GSource* left = g_main_context_find_source_by_id(nullptr, input)) g_source_destroy(left);
  return code;
}
