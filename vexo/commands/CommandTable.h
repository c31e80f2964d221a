// vexo's commands, each once: its name, its help line, its own options and the function that
// runs it. The command line, the dispatch and the report's name all read this table.
#pragma once

#include <span>
#include <string_view>

#include "cli/CommandLine.h"
#include "output/Report.h"
#include "system/ToolIo.h"

namespace CLI {
class App;
}

namespace Vexo {

struct CommandSpec {
  Command command;
  const char* name;
  const char* help;
  // Adds the command's own options and arguments to its part of the command line; null for none.
  void (*options)(CLI::App& sub, Invocation& inv);
  int (*run)(const Invocation& inv, ToolIo& io, Report& report);
  // What --json writes: one document, or (monitor) one line per event.
  Report::Form jsonForm;
};

std::span<const CommandSpec> CommandTable();
// The command of that name; null for a word that names none.
const CommandSpec* FindCommand(std::string_view name);
const CommandSpec& SpecOf(Command command);

}  // namespace Vexo
