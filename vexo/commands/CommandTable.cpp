/*
 * Holds the commands in one constant table and looks them up by name or by enumerator. A row
 * carries what the parser needs (name, help, options) and what the dispatch needs (the function to
 * run and the JSON form). The lookups hand out pointers and references into the table, which stay
 * valid for the whole program.
 */
#include "CommandTable.h"

#include <algorithm>
#include <array>

#include "Commands.h"
#include "cli/CommandOptions.h"

namespace Vexo {

namespace {

// The table's function pointer has one signature for all commands; these wrappers drop the ToolIo
// for the commands that do not take it. Flash and Monitor take it and stand in the table directly.
int RunList(const Invocation& inv, ToolIo& /*io*/, Report& report) { return List(inv, report); }
int RunInfo(const Invocation& inv, ToolIo& /*io*/, Report& report) { return Info(inv, report); }
int RunPing(const Invocation& inv, ToolIo& /*io*/, Report& report) { return Ping(inv, report); }
int RunSend(const Invocation& inv, ToolIo& /*io*/, Report& report) { return Send(inv, report); }

// Every Command needs a row, since SpecOf relies on finding one. The array's size must grow with a
// new row.
const std::array<CommandSpec, 6> kTable{{
    {Command::List, "list", "Every bridge that matches, examined: its state, firmware and run mode", nullptr,
     RunList, Report::Form::Json},
    {Command::Info, "info", "The bridge: its path, firmware version and run mode", nullptr, RunInfo,
     Report::Form::Json},
    {Command::Flash, "flash", "Programs an Intel HEX file into the Tilo unit", FlashOptions, Flash,
     Report::Form::Json},
    {Command::Monitor, "monitor", "Follows the bridge as it comes and goes, until Ctrl-C", nullptr, Monitor,
     Report::Form::JsonLines},
    {Command::Ping, "ping", "Sends the bridge its ping command", nullptr, RunPing, Report::Form::Json},
    {Command::Send, "send", "Sends one 64-byte message and prints the answer", SendOptions, RunSend,
     Report::Form::Json},
}};

}  // namespace

std::span<const CommandSpec> CommandTable() { return kTable; }

const CommandSpec* FindCommand(std::string_view name) {
  // The name must match whole and in the same case: "Flash" or "fl" finds nothing.
  const auto it = std::find_if(kTable.begin(), kTable.end(), [name](const CommandSpec& c) { return name == c.name; });
  return it == kTable.end() ? nullptr : &*it;
}

const CommandSpec& SpecOf(Command command) {
  // The result is dereferenced without a test for end(), so `command` must be one that has a row.
  return *std::find_if(kTable.begin(), kTable.end(), [command](const CommandSpec& c) { return c.command == command; });
}

}  // namespace Vexo
