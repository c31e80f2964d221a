// The library's message loop of the calling thread as one source of GLib's main loop: no
// thread of its own, no polling timer. GLib waits on the loop's descriptor beside the host's
// own sources and pumps it when it is readable, which is when a posted message (a device
// change) or a tick (the device object's update timer) is due.
#pragma once

#include <glib.h>

// Runs `mainLoop` with the calling thread's library loop attached, until a PostQuit on this
// thread ends both; returns 0 then. Returns 1 at once when the platform gives the thread's loop
// no descriptor.
int RunInGlibMainLoop(GMainLoop* mainLoop);
