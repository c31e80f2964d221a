// vexo: the Vexo bridge and the Tilo ZE unit behind it, from the command line.
#include <iostream>

#include "commands/Commands.h"
#include "process/StandardStreams.h"
#include "system/StandardOutput.h"
#include "system/Terminal.h"

int main(int argc, char** argv) {
  // Nothing has touched a device yet; without its standard streams the tool cannot report.
  if (!Process::KeepStandardStreamsOpen()) return 1;
  Vexo::StandardOutput output;
  std::ostream out(&output);
  Vexo::ToolIo io{std::cin, out, std::cerr};
  io.outFailure = [&output] { return output.Failure(); };
  io.inIsTerminal = Vexo::StandardInputIsTerminal();
  io.errIsTerminal = Vexo::StandardErrorIsTerminal();
  io.errColumns = Vexo::StandardErrorColumns;
  return Vexo::Main(argc, argv, io);
}
