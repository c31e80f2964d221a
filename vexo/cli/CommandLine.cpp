#include "CommandLine.h"

// g++ 12 sees a null pointer in CLI11's string splitting, inlined here, that cannot be null
// (a vector's storage right after it grew); the warning is an error in this project's code.
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>

#include "cli/Results.h"

namespace Vexo {

namespace {

constexpr const char* kVersion = "vexo " VEXO_TOOL_VERSION;

constexpr const char* kFooter =
    "Exit codes: 0 success, 1 error, 2 usage, 3 no bridge found, 4 bridge in another run mode,\n"
    "5 bridge cannot be opened or is in use, 6 bridge does not answer, 7 bad HEX file,\n"
    "8 the programming run failed, 9 stopped by the user before the run began,\n"
    "10 several bridges match: choose one with --path.\n"
    "See vexo(1).";

}  // namespace

std::variant<Invocation, int> ReadCommandLine(int argc, const char* const* argv, std::ostream& out,
                                             std::ostream& err) {
  Invocation inv;
  CLI::App app("The Vexo bridge and the Tilo ZE unit behind it, for developers, service "
               "technicians and scripts.",
               "vexo");
  app.footer(kFooter);
  app.set_version_flag("--version", kVersion);
  app.require_subcommand(1);
  // The common options also after the command: vexo list --json.
  app.fallthrough();
  app.add_flag("--json", inv.json, "One JSON document on standard output (monitor: one line per event)");
  // An empty identifier would match every HID device there is.
  const CLI::Validator notEmpty(
      [](const std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); },
      "", "not empty");
  app.add_option("--id", inv.id, "The identifier a bridge's first hardware ID must contain")
      ->capture_default_str()
      ->check(notEmpty);
  app.add_option("--path", inv.path,
                 "The bridge to act on, by its device path as `list` shows it; needed when "
                 "several bridges match")
      ->check(notEmpty);

  app.add_subcommand("list", "Every matching HID interface, examined as Init examines the bridge")
      ->callback([&] { inv.command = Command::List; });
  app.add_subcommand("info", "The bridge Init picks: its path, firmware version and run mode")
      ->callback([&] { inv.command = Command::Info; });
  auto* flash = app.add_subcommand("flash", "Programs an Intel HEX file into the Tilo unit");
  flash->add_option("FILE", inv.file, "The Intel HEX file")->required();
  flash->add_flag("-y,--yes", inv.yes, "Do not ask for confirmation on a terminal");
  flash->callback([&] { inv.command = Command::Flash; });
  app.add_subcommand("monitor", "Follows the bridge as it comes and goes, until Ctrl-C")
      ->callback([&] { inv.command = Command::Monitor; });
  app.add_subcommand("ping", "Sends the bridge its ping command")
      ->callback([&] { inv.command = Command::Ping; });
  auto* send = app.add_subcommand("send", "Sends one 64-byte message and prints the answer");
  send->add_option("HEXBYTES", inv.bytes,
                   "Up to 64 bytes as pairs of hexadecimal digits (\"cc\", \"99 00 01\"); the "
                   "missing ones are 0")
      ->required();
  send->callback([&] { inv.command = Command::Send; });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : ExitCodeOf(Result::Usage);
  }
  return inv;
}

}  // namespace Vexo
