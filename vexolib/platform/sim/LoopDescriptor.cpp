// The simulated platform gives a thread's loop no descriptor: MessageLoopDescriptor is -1 here.
//
// Its clock is virtual. A host blocked in poll() sleeps in the kernel while the scheduler counts
// its thread as running, so the world would never move on to the tick it waits for; and a
// descriptor that turned readable at a real time would tell the wrong clock. A host on this
// platform waits MillisecondsUntilNextTick on the world's clock instead, and pumps. What the
// descriptor shows is the common loop's own bookkeeping: its tests run on the Linux backend.
#include "../common/LoopDescriptor.h"

namespace VexoLib::platform::loop {

std::unique_ptr<LoopDescriptor> LoopDescriptor::Open() { return nullptr; }

}  // namespace VexoLib::platform::loop
