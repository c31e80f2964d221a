// The command line, as a table: what each reads as, and the exit code of those that end there.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tuple>

#include "cli/CommandLine.h"

namespace Vexo {
namespace {

// Each test builds an argv from "vexo" and a row's arguments, hands it to ReadCommandLine with two
// string streams, and inspects the variant that comes back: an int is an exit code, an Invocation
// is a command to carry out. Rows of this struct drive the first test, and its defaults are what
// an option left out must read as, so a row spells out only what differs. The later tests keep
// small tables of their own for verbosity, the wording of usage errors and the help.
struct Line {
  std::vector<const char*> args;  // after the program's name
  // Zero or more is compared as an exit code, and the fields below are then not looked at.
  int code;                       // -1: an invocation
  Command command = Command::List;
  bool json = false;
  std::string id = kDefaultId;
  std::string file{};
  bool yes = false;
  std::vector<std::string> bytes{};
  std::string path{};
};

// Rows are filled by position, so a new member belongs at the end of Line; put earlier, it would
// shift the values of the rows that reach past it. The row with /dev/hidraw4 spells out false and
// {} only to get to path.
const std::vector<Line> kLines = {
    {{"list"}, -1, Command::List},
    {{"--json", "list"}, -1, Command::List, true},
    {{"info", "--json"}, -1, Command::Info, true},
    {{"--id", "Vid_1234", "info"}, -1, Command::Info, false, "Vid_1234"},
    {{"ping", "--id=Vid_1234"}, -1, Command::Ping, false, "Vid_1234"},
    {{"flash", "image.hex"}, -1, Command::Flash, false, kDefaultId, "image.hex"},
    {{"flash", "-y", "image.hex", "--json"}, -1, Command::Flash, true, kDefaultId, "image.hex", true},
    {{"flash", "--yes", "image.hex"}, -1, Command::Flash, false, kDefaultId, "image.hex", true},
    {{"monitor", "--json"}, -1, Command::Monitor, true},
    {{"send", "cc", "ff 00"}, -1, Command::Send, false, kDefaultId, "", false, {"cc", "ff 00"}},
    {{}, 2},
    {{"flash"}, 2},
    {{"flash", "a.hex", "b.hex"}, 2},
    {{"send"}, 2},
    {{"list", "--bogus"}, 2},
    {{"erase"}, 2},
    {{"--id"}, 2},
    {{"--id", "", "list"}, 2},
    {{"info", "--id="}, 2},
    {{"--path", "/dev/hidraw4", "flash", "a.hex"}, -1, Command::Flash, false, kDefaultId, "a.hex",
     false, {}, "/dev/hidraw4"},
    {{"ping", "--path", ""}, 2},
    // The common options after the command too, and the short forms.
    {{"flash", "--json", "image.hex"}, -1, Command::Flash, true, kDefaultId, "image.hex"},
    {{"list", "--verbose", "-q"}, 2},
};

TEST(CommandLine, ReadsEachLineOrEndsWithItsCode) {
  for (const Line& line : kLines) {
    std::vector<const char*> argv{"vexo"};
    // No null pointer follows the last argument, so the count is the only end the parser is given.
    argv.insert(argv.end(), line.args.begin(), line.args.end());
    std::ostringstream out;
    std::ostringstream err;
    const auto read = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    std::string shown;
    for (const char* a : line.args) shown += std::string(a) + " ";
    // Names the row in each failure below, which in a loop would otherwise not tell which line was
    // read.
    SCOPED_TRACE(shown);
    if (line.code >= 0) {
      // std::get throws on the wrong alternative, so a row that reads as the wrong kind ends the
      // whole test here and the rows after it are not tried.
      ASSERT_TRUE(std::holds_alternative<int>(read));
      EXPECT_EQ(std::get<int>(read), line.code);
      EXPECT_EQ(out.str(), "");
      // The hint is sought on standard error, so no error row in kLines may carry --json, which
      // moves the message to standard output.
      EXPECT_NE(err.str().find("--help"), std::string::npos) << "a hint: " << err.str();
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Invocation>(read)) << err.str();
    const auto& inv = std::get<Invocation>(read);
    EXPECT_EQ(inv.command, line.command);
    EXPECT_EQ(inv.json, line.json);
    EXPECT_EQ(inv.id, line.id);
    EXPECT_EQ(inv.file, line.file);
    EXPECT_EQ(inv.yes, line.yes);
    // The words are kept as typed: "ff 00" stays one element, and no hex is decoded at this stage.
    EXPECT_EQ(inv.bytes, line.bytes);
    EXPECT_EQ(inv.path, line.path);
  }
}

TEST(CommandLine, VerboseAndQuiet) {
  for (const auto& [args, verbose, quiet] :
       std::vector<std::tuple<std::vector<const char*>, bool, bool>>{
           {{"flash", "-v", "f.hex"}, true, false},
           {{"--verbose", "flash", "f.hex"}, true, false},
           {{"list", "-q"}, false, true},
           {{"-q", "ping"}, false, true}}) {
    std::vector<const char*> argv{"vexo"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::ostringstream out;
    std::ostringstream err;
    const auto read = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    ASSERT_TRUE(std::holds_alternative<Invocation>(read)) << err.str();
    // Both flags are checked in each row, so -v must leave quiet false and -q must leave verbose
    // false. The two together are refused by the last row of kLines.
    EXPECT_EQ(std::get<Invocation>(read).verbose, verbose);
    EXPECT_EQ(std::get<Invocation>(read).quiet, quiet);
  }
}

// What a wrong command line says: in words on standard error, or with --json anywhere on it a
// document alone on standard output.
TEST(CommandLine, AWrongLineSaysWhatIsWrongInTextOrJson) {
  struct Wrong {
    std::vector<const char*> args;
    std::string message;
    // nullptr becomes a JSON null, for a line on which no command was recognised. A known command
    // is named even when the rest of its line is wrong.
    nlohmann::json command;
  };
  for (const Wrong& w : std::vector<Wrong>{
           {{"bogus"}, "unknown command 'bogus'", nullptr},
           {{"--id", "x", "erase", "all"}, "unknown command 'erase'", nullptr},
           {{}, "no command given: list, info, flash, monitor, ping or send", nullptr},
           {{"flash"}, "FILE is required", "flash"},
           {{"list", "--bogus"}, "The following argument was not expected: --bogus", "list"}}) {
    for (const bool json : {false, true}) {
      std::vector<const char*> argv{"vexo"};
      argv.insert(argv.end(), w.args.begin(), w.args.end());
      // Put last, after the mistake, so it must count even where the reading has already failed,
      // as in "vexo bogus --json".
      if (json) argv.push_back("--json");
      std::ostringstream out;
      std::ostringstream err;
      const auto read = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
      ASSERT_TRUE(std::holds_alternative<int>(read)) << w.message;
      EXPECT_EQ(std::get<int>(read), 2);
      if (json) {
        EXPECT_EQ(err.str(), "");
        // parse throws if more than white space follows the document, and whole objects are
        // compared, so an extra key fails as well.
        EXPECT_EQ(nlohmann::json::parse(out.str()),
                  nlohmann::json({{"command", w.command}, {"result", "usage"}, {"exitCode", 2}, {"message", w.message}}));
      } else {
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "vexo: " + w.message + "\nRun 'vexo --help' for more information.\n");
      }
    }
  }
}

// Every help fits 80 columns, and each command's shows the options that every command takes.
TEST(CommandLine, HelpFitsEightyColumnsAndShowsTheCommonOptions) {
  for (const char* command : {"", "list", "info", "flash", "monitor", "ping", "send"}) {
    std::vector<const char*> argv{"vexo"};
    // The empty string stands for the tool's own help, "vexo --help".
    if (*command != '\0') argv.push_back(command);
    argv.push_back("--help");
    std::ostringstream out;
    std::ostringstream err;
    ReadCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      // At most 79 characters pass; getline has already taken off the line break.
      EXPECT_LT(line.size(), 80U) << command << ": " << line;
    }
    for (const char* option : {"--json", "--id", "--path", "--verbose", "--quiet", "Exit codes"}) {
      EXPECT_NE(out.str().find(option), std::string::npos) << command << " " << option;
    }
  }
}

TEST(CommandLine, HelpForTheToolAndEachCommandAndTheVersionEndWith0) {
  // Each text is only searched for, so its place in the output is free. The version is spelled
  // out, so a new version number has to be entered here too.
  const std::vector<std::pair<std::vector<const char*>, std::vector<std::string>>> asks = {
      {{"--help"}, {"list", "info", "flash", "monitor", "ping", "send", "--json", "--id", "--path", "Exit codes"}},
      {{"flash", "--help"}, {"FILE", "--yes", "Exit codes"}},
      {{"send", "-h"}, {"HEXBYTES"}},
      {{"--version"}, {"vexo 1.1.0"}},
  };
  for (const auto& [args, texts] : asks) {
    std::vector<const char*> argv{"vexo"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::ostringstream out;
    std::ostringstream err;
    const auto read = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    ASSERT_TRUE(std::holds_alternative<int>(read));
    EXPECT_EQ(std::get<int>(read), 0);
    for (const std::string& text : texts) EXPECT_NE(out.str().find(text), std::string::npos) << text;
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace Vexo
