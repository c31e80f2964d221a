// The update dialogue of TILO_ZE_update: the menu, the safety warning, and one update through
// one device object. Written against a Console, so that tests drive it with scripted keys.
#pragma once

#include "console/Console.h"

namespace TiloUpdate {

// The whole dialogue; the exit code, always 0: failures are told on the console.
int Main(Console& console);
// The warning; 1 when the user pressed "9", else 0.
int Warning(Console& console);
// One update: 1 device not found, 0 completed, -2 programming failed, -1 an error was raised.
int UpdateVexo(Console& console);

}  // namespace TiloUpdate
