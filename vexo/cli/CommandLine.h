// The command line of vexo, read with CLI11: one command and its arguments, the options
// that every command takes (--json, --id, --path), --help for the tool and each command,
// --version.
#pragma once

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "vexolib/VexoDevice.h"

namespace Vexo {

inline constexpr const char* kDefaultId = VexoLib::kVexoDeviceId;

enum class Command { List, Info, Flash, Monitor, Ping, Send };

struct Invocation {
  Command command = Command::List;
  bool json = false;
  std::string id = kDefaultId;
  std::string path;                // the one bridge to act on; empty: the only one that matches
  std::string serial;              // ... or the one with this serial number
  std::string port;                // ... or the one on this USB port
  std::string trace;               // the file that records every exchange (vexolib/Trace.h)
  std::string file;                // flash
  bool yes = false;                // flash: no confirmation
  bool all = false;                // flash: every usable bridge at once
  bool each = false;               // flash: each bridge as it arrives
  unsigned count = 0;              // flash --each: stop after this many units; 0: at Ctrl-C
  bool again = false;              // flash --each: a unit plugged back in is flashed again
  std::string log;                 // flash: the JSON lines log, appended
  bool verbose = false;            // the run's diagnostic lines on standard error
  bool quiet = false;              // the result alone
  std::vector<std::string> bytes;  // send: the message's bytes, in one or more arguments
};

// The invocation, or the exit code when the command line was all there is to it: 0 after
// --help or --version (written to `out`), 2 for a command line that is wrong (the error
// written to `err`, with a hint at --help; with --json anywhere on the line, a JSON document
// with "result": "usage" on `out` instead).
std::variant<Invocation, int> ReadCommandLine(int argc, const char* const* argv, std::ostream& out,
                                             std::ostream& err);

}  // namespace Vexo
