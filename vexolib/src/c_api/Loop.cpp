// The calling thread's message loop, which carries the bridges' callbacks.
#include "Guard.h"
#include "vexolib/MessageLoop.h"

using VexoLib::capi::Guarded;

extern "C" {

vexo_status vexo_run_message_loop(int* exit_code) {
  return Guarded([&] {
    // Blocks until the loop ends. The code goes to a local first, so a null exit_code just drops
    // it and an exception leaves the host's variable as it was.
    const int code = VexoLib::RunMessageLoop();
    if (exit_code != nullptr) *exit_code = code;
    return VEXO_OK;
  });
}

vexo_status vexo_pump_messages(int* quit) {
  return Guarded([&] {
    const bool going = VexoLib::PumpMessages();
    // The sense is inverted for the host: a pump that returns false sets quit to 1.
    if (quit != nullptr) *quit = going ? 0 : 1;
    return VEXO_OK;
  });
}

vexo_status vexo_post_quit(int exit_code) {
  return Guarded([&] {
    VexoLib::PostQuit(exit_code);
    return VEXO_OK;
  });
}

vexo_status vexo_set_timer_tolerance(uint32_t tolerance_ms) {
  return Guarded([&] {
    VexoLib::SetTimerTolerance(tolerance_ms);
    return VEXO_OK;
  });
}

}  // extern "C"
