// vexo: the Vexo bridge and the Tilo ZE unit behind it, from the command line.
#include <iostream>

#include "commands/Commands.h"
#include "system/Terminal.h"

int main(int argc, char** argv) {
  Vexo::ToolIo io{std::cin, std::cout, std::cerr};
  io.inIsTerminal = Vexo::StandardInputIsTerminal();
  io.errIsTerminal = Vexo::StandardErrorIsTerminal();
  io.errColumns = Vexo::StandardErrorColumns;
  return Vexo::Main(argc, argv, io);
}
