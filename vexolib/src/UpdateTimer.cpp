// The 100 ms update timer: its ticks turn what changed into events for the host.
// WINDOWED-HOST WORK: the message-loop timer and the tick are built with the windowed hosts;
// until then no timer exists and no event is raised, as in a host without a message loop.
#include "DeviceOps.h"

namespace VexoLib {

class UpdateTimerHandle {};

void StartUpdateTimer(State& /*d*/) {}

void StopUpdateTimer(State& d) { d.UpdateTimer.reset(); }

}  // namespace VexoLib
