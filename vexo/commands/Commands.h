// The commands of vexo. Each tells what it found through its report and returns the exit code.
#pragma once

#include <memory>

#include "cli/CommandLine.h"
#include "flash/FlashLog.h"
#include "flash/ImageFile.h"
#include "system/CtrlC.h"
#include "output/Report.h"
#include "system/ToolIo.h"

namespace Vexo {

int List(const Invocation& inv, Report& report);
int Info(const Invocation& inv, Report& report);
int Flash(const Invocation& inv, ToolIo& io, Report& report);
// flash --all and --each, for Flash once the file has been accepted; `log` may be null, and
// `beforeRun` holds Ctrl-C until the first run begins.
int FlashUnits(const Invocation& inv, ToolIo& io, Report& report, const ImageFile& file, FlashLog* log,
               std::unique_ptr<CtrlCWatch> beforeRun);
int Monitor(const Invocation& inv, ToolIo& io, Report& report);
int Ping(const Invocation& inv, Report& report);
int Send(const Invocation& inv, Report& report);

// The command `inv` names, with its report; an error that escapes it ends it with "error".
int RunCommand(const Invocation& inv, ToolIo& io);
// The whole program: the command line, then the command.
int Main(int argc, const char* const* argv, ToolIo& io);

}  // namespace Vexo
