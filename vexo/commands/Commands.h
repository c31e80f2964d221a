// The commands of vexo. Each tells what it found through its report and returns the exit code.
#pragma once

#include "cli/CommandLine.h"
#include "output/Report.h"
#include "system/ToolIo.h"

namespace Vexo {

int List(const Invocation& inv, Report& report);
int Info(const Invocation& inv, Report& report);
int Flash(const Invocation& inv, ToolIo& io, Report& report);
int Monitor(const Invocation& inv, ToolIo& io, Report& report);
int Ping(const Invocation& inv, Report& report);
int Send(const Invocation& inv, Report& report);

// The command `inv` names, with its report; an error that escapes it ends it with "error".
int RunCommand(const Invocation& inv, ToolIo& io);
// The whole program: the command line, then the command.
int Main(int argc, const char* const* argv, ToolIo& io);

}  // namespace Vexo
