// The options and arguments of the commands that have their own, for the command table.
#pragma once

#include "cli/CommandLine.h"

namespace CLI {
class App;
}

namespace Vexo {

void FlashOptions(CLI::App& sub, Invocation& inv);
void SendOptions(CLI::App& sub, Invocation& inv);

}  // namespace Vexo
