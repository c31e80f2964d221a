/*
 * Reads the command line into an Invocation, or ends with an exit code once the help, the version
 * or an error has been written. The arguments are first scanned by hand for --json and for the
 * command's name, so that an unknown command, or a line that CLI11 cannot parse, is still reported
 * in the form asked for. CLI11 then parses with options bound directly to the Invocation's fields,
 * and the matching subcommand's callback records the command. Rules between options are checked
 * last, when all values are in place.
 */
#include "CommandLine.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "cli/HelpFormatter.h"
#include "cli/Results.h"
#include "commands/CommandTable.h"

namespace Vexo {

namespace {

// The macro must be a string literal, since the two are joined at compile time.
constexpr const char* kVersion = "vexo " VEXO_TOOL_VERSION;

// The numbers are written out by hand, so a change to the exit codes needs a change here as well.
constexpr const char* kFooter =
    "Exit codes: 0 success, 1 error, 2 usage, 3 no bridge found, 4 bridge in another run mode, "
    "5 bridge cannot be opened or is in use, 6 bridge does not answer, 7 bad HEX file, 8 the "
    "programming run failed, 9 stopped by the user before the run began, 10 several bridges "
    "match: choose one with --path.\nSee vexo(1).";

// The options every command takes, before the command or after it: on the tool and on each
// command, so that each command's help shows them.
void AddCommonOptions(CLI::App& app, Invocation& inv) {
  // An empty identifier would match every HID device there is.
  const CLI::Validator notEmpty(
      [](const std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); },
      "", "not empty");
  app.add_flag("--json", inv.json, "One JSON document on standard output (monitor: one line per event)");
  // A validator of CLI11 returns an empty string for a good value and the error's text for a bad
  // one. default_str only tells the help what the default is; it does not write inv.id.
  app.add_option("--id", inv.id, "The identifier a bridge's first hardware ID must contain")
      ->default_str(kDefaultId)
      ->check(notEmpty);
  app.add_option("--path", inv.path,
                 "The bridge to act on, by its device path as `list` shows it; needed when several "
                 "bridges match")
      ->check(notEmpty);
  app.add_option("--serial", inv.serial, "The bridge to act on, by its serial number")->check(notEmpty);
  app.add_option("--port", inv.port, "The bridge to act on, by the USB port it is plugged into (1-4.2)")
      ->check(notEmpty);
  app.add_option("--trace", inv.trace, "Record every exchange with the bridges to this file (to send with a report)")
      ->check(notEmpty);
  app.add_flag("-v,--verbose", inv.verbose,
               "Also the programming run's diagnostic lines, on standard error as they come");
  app.add_flag("-q,--quiet", inv.quiet, "Only the result: no progress, no notes");
}

// "list, info, ... or send".
std::string CommandNames() {
  std::string names;
  const auto table = CommandTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Three names a, b and c give "a, b or c"; a single name stands alone.
    if (i != 0) names += i + 1 == table.size() ? " or " : ", ";
    names += table[i].name;
  }
  return names;
}

// The command the line names, when it names one of them; what it names otherwise.
std::string FirstWord(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // These options take their value from the next argument, which would otherwise pass for the
    // command: in "--path X list" the command is list. A new option with a value that can stand
    // before the command belongs here too. The form "--path=X" is one argument and is skipped
    // below.
    if (arg == "--id" || arg == "--path" || arg == "--serial" || arg == "--port" || arg == "--log" ||
        arg == "--count" || arg == "--trace") {
      ++i;  // its value
      continue;
    }
    if (!arg.empty() && arg.front() == '-') continue;
    return std::string(arg);
  }
  return {};
}

// Looks for the exact option anywhere after the program's name, without needing a successful
// parse. argv must hold at least that name.
bool Asks(int argc, const char* const* argv, std::string_view option) {
  return std::any_of(argv + 1, argv + argc, [option](const char* arg) { return option == arg; });
}

// A usage error: a line and a hint on standard error, or with --json the document alone.
int UsageError(bool json, const std::string& command, const std::string& message, std::ostream& out,
               std::ostream& err) {
  if (json) {
    // With no command known, the document carries null and not an empty string.
    out << nlohmann::json({{"command", command.empty() ? nlohmann::json() : nlohmann::json(command)},
                           {"result", WordOf(Result::Usage)},
                           {"exitCode", ExitCodeOf(Result::Usage)},
                           {"message", message}})
               .dump()
        << '\n'
        << std::flush;
  } else {
    err << "vexo: " << message << "\nRun 'vexo --help' for more information.\n" << std::flush;
  }
  return ExitCodeOf(Result::Usage);
}

}  // namespace

std::variant<Invocation, int> ReadCommandLine(int argc, const char* const* argv, std::ostream& out,
                                             std::ostream& err) {
  Invocation inv;
  const bool json = Asks(argc, argv, "--json");
  const std::string first = FirstWord(argc, argv);
  // A line without a command goes on to CLI11, because it may ask for --help or --version.
  const bool known = first.empty() || FindCommand(first) != nullptr;
  if (!known) return UsageError(json, "", "unknown command '" + first + "'", out, err);

  CLI::App app("The Vexo bridge and the Tilo ZE unit behind it, for developers, service "
               "technicians and scripts.",
               "vexo");
  // A subcommand takes over its parent's formatter when it is added, so this comes before the
  // loop.
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(kFooter);
  app.set_version_flag("--version", kVersion);
  app.require_subcommand(1);
  AddCommonOptions(app, inv);

  for (const CommandSpec& spec : CommandTable()) {
    auto* sub = app.add_subcommand(spec.name, spec.help);
    // The tool and the commands write to the same fields, so an option has the same effect on
    // either side of the command.
    AddCommonOptions(*sub, inv);
    sub->footer(kFooter);
    if (spec.options != nullptr) spec.options(*sub, inv);
    // Runs during parse, for the command that was named. The command is copied into the callback;
    // inv is held by reference and outlives app.
    sub->callback([&inv, which = spec.command] { inv.command = which; });
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CLI11 reports a request for help or the version as an exception derived from ParseError.
    // Both must be caught before it, or they would end as usage errors. exit prints the text and
    // returns 0.
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    // Without a command on the line, a list of the names replaces CLI11's own message.
    if (first.empty()) message = "no command given: " + CommandNames();
    return UsageError(json, first, message, out, err);
  }
  if (inv.verbose && inv.quiet) return UsageError(json, first, "--verbose and --quiet exclude each other", out, err);
  if (inv.all && inv.each) return UsageError(json, first, "--all and --each exclude each other", out, err);
  // A count of 0 stands for not given, so "--count 5" without --each is refused.
  if ((inv.count != 0 || inv.again) && !inv.each) {
    return UsageError(json, first, "--count and --again go with --each", out, err);
  }
  // Only --path clashes with taking several bridges; --serial and --port are let through as
  // filters.
  if ((inv.all || inv.each) && !inv.path.empty()) {
    return UsageError(json, first, "--path names one bridge; --all and --each take every one (--serial and --port narrow them)", out, err);
  }
  return inv;
}

}  // namespace Vexo
