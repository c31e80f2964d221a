// The command line, as a table: what each reads as, and the exit code of those that end there.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace Vexo {
namespace {

struct Line {
  std::vector<const char*> args;  // after the program's name
  int code;                       // -1: an invocation
  Command command = Command::List;
  bool json = false;
  std::string id = kDefaultId;
  std::string file{};
  bool yes = false;
  std::vector<std::string> bytes{};
  std::string path{};
};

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
    {{"--json"}, 2},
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
};

TEST(CommandLine, ReadsEachLineOrEndsWithItsCode) {
  for (const Line& line : kLines) {
    std::vector<const char*> argv{"vexo"};
    argv.insert(argv.end(), line.args.begin(), line.args.end());
    std::ostringstream out;
    std::ostringstream err;
    const auto read = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    std::string shown;
    for (const char* a : line.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown);
    if (line.code >= 0) {
      ASSERT_TRUE(std::holds_alternative<int>(read));
      EXPECT_EQ(std::get<int>(read), line.code);
      EXPECT_EQ(out.str(), "");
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
    EXPECT_EQ(inv.bytes, line.bytes);
    EXPECT_EQ(inv.path, line.path);
  }
}

TEST(CommandLine, HelpForTheToolAndEachCommandAndTheVersionEndWith0) {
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
