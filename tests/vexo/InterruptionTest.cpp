// Ctrl-C in each phase of the commands, in child processes, since it may end them: before a
// flash's run it ends the command with nothing sent; during the run it is held until the
// result has been told; it ends a monitor's loop cleanly.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <streambuf>

#include "ChildProcess.h"
#include "HexText.h"
#include "ToolRun.h"
#include "vexolib/MessageLoop.h"
#include "../../vexolib/platform/Platform.h"

namespace VexoLib::testing {
namespace {

// Standard input of a user who presses Ctrl-C when asked, and then nothing.
class CtrlCWhenAsked : public std::streambuf {
 protected:
  int_type underflow() override {
    kill(getpid(), SIGINT);
    for (;;) pause();
  }
};

class Interruption : public ToolTest {
 protected:
  // Main with the process's own standard output and error, which the parent reads.
  static int RunHere(const std::vector<const char*>& args, std::istream& in, bool terminal) {
    std::vector<const char*> argv(args.size() + 1, "vexo");
    std::copy(args.begin(), args.end(), argv.begin() + 1);
    Vexo::ToolIo io{in, std::cout, std::cerr};
    io.inIsTerminal = terminal;
    return Vexo::Main(static_cast<int>(argv.size()), argv.data(), io);
  }
};

TEST_F(Interruption, CtrlCAtTheConfirmationEndsTheFlashWithNothingSent) {
  world.PlugVexo(vexo);
  const std::string file = File("one.hex", hextest::Data(0x4000, {1}) + "\n" + hextest::kEndOfFile + "\n");
  const auto ending = RunInChild([&] {
    CtrlCWhenAsked user;
    std::istream in(&user);
    RunHere({"flash", "--json", file.c_str()}, in, true);
  });
  EXPECT_EQ(ending.exitCode, 9) << ending.err;
  const auto doc = nlohmann::json::parse(ending.out, nullptr, false);
  EXPECT_EQ(doc["result"], "interrupted") << ending.out;
  EXPECT_EQ(doc["message"], "interrupted before the run began; nothing was sent");
  EXPECT_EQ(doc["image"]["programPackets"], 1) << "what was known by then is told";
}

TEST_F(Interruption, CtrlCDuringTheRunTakesEffectAfterTheResult) {
  world.PlugVexo(vexo);
  const std::string file = File("two.hex", hextest::Data(0x4000, {1}) + "\n" +
                                               hextest::Data(0x9000, {2}) + "\n" + hextest::kEndOfFile + "\n");
  const auto ending = RunInChild([&] {
    // As the unit has just been erased: stopped there, it would be left blank.
    world.OnDebugOutput([](const std::string& line) {
      if (line.find("ERASE COMPLETED") != std::string::npos) kill(getpid(), SIGINT);
    });
    std::istringstream none;
    RunHere({"flash", "--json", file.c_str()}, none, false);
    SayInChild("not ended by the signal\n");
  });
  EXPECT_EQ(ending.signal, SIGINT);
  const auto doc = nlohmann::json::parse(ending.out, nullptr, false);
  EXPECT_EQ(doc["result"], "ok") << ending.out;
  EXPECT_EQ(doc["run"]["outcome"], "completed");
  // The document tells the status the process ends with, as a shell reports it.
  EXPECT_EQ(doc["exitCode"], 128 + SIGINT);
  EXPECT_EQ(doc["endedBy"], "SIGINT");
  EXPECT_NE(ending.err.find("cannot be interrupted now; it ends in about"), std::string::npos)
      << ending.err;
}

// Waiting for bridges, Ctrl-C ends the wait, and the command ends with its table, not killed by
// the signal; afterwards the process's Ctrl-C is as it was.
TEST_F(Interruption, CtrlCEndsTheWaitOfFlashEachWithItsTable) {
  const std::string file = File("two.hex", hextest::Data(0x4000, {1}) + "\n" + hextest::kEndOfFile + "\n");
  const auto ending = RunInChild([&] {
    platform::TimerId timer = 0;
    timer = platform::SetThreadTimer(3000, [&timer] {
      platform::KillThreadTimer(timer);
      kill(getpid(), SIGINT);
    });
    // The watch's own thread is not the simulated clock's: a tick keeps the clock going while
    // the loop waits for what that thread posts.
    const auto clock = platform::SetThreadTimer(100, [] {});
    std::istringstream none;
    const int code = RunHere({"flash", "--each", "--json", file.c_str()}, none, false);
    platform::KillThreadTimer(clock);
    std::cout.flush();
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    SayInChild("\nexit " + std::to_string(code) + (now.sa_handler == SIG_DFL ? ", SIGINT as before\n" : ", SIGINT left caught\n"));
  });
  EXPECT_EQ(ending.signal, 0) << "killed by the signal it should have taken\n" << ending.err;
  const std::string document = ending.out.substr(0, ending.out.find('\n'));
  const auto doc = nlohmann::json::parse(document, nullptr, false);
  EXPECT_EQ(doc["result"], "ok") << ending.out;
  EXPECT_EQ(doc["units"].size(), 0U) << ending.out;
  EXPECT_NE(ending.out.find("exit 0, SIGINT as before"), std::string::npos) << ending.out;
}

TEST_F(Interruption, CtrlCEndsTheMonitorAfterItFollowedTheBridgeOutAndBackIn) {
  const auto id = world.PlugVexo(vexo);
  const auto ending = RunInChild([&] {
    // The user's hands, on the monitor's own thread: out at 1 s, back in at 2 s, Ctrl-C at 3 s.
    struct Step {
      std::uint32_t at;
      std::function<void()> act;
      platform::TimerId timer = 0;
    };
    std::vector<Step> steps = {{1000, [&] { world.Unplug(id); }},
                               {2000, [&] { world.PlugVexo(vexo); }},
                               {3000, [] { kill(getpid(), SIGINT); }}};
    for (Step& s : steps) {
      s.timer = platform::SetThreadTimer(s.at, [&s] {
        platform::KillThreadTimer(s.timer);
        s.act();
      });
    }
    std::istringstream none;
    const int code = RunHere({"monitor", "--json"}, none, false);
    std::cout.flush();
    _exit(code);
  });
  EXPECT_EQ(ending.exitCode, 0) << ending.err;
  std::vector<std::string> events;
  std::istringstream lines(ending.out);
  for (std::string line; std::getline(lines, line);) {
    const auto e = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(e.is_object()) << line;
    std::string what = e["event"];
    if (what != "end") {
      EXPECT_TRUE(e["time"].is_string() && e["time"].get<std::string>().back() == 'Z') << line;
    }
    if (what == "status") what += " " + std::to_string(e["status"].get<int>());
    if (what == "init") what += e["attached"] ? " attached" : " not attached";
    if (what == "message") what += " " + e["bytes"].get<std::string>().substr(0, 4);
    if (what == "end") what += " " + std::to_string(e["exitCode"].get<int>());
    events.push_back(what);
  }
  // Each attachment once (the library announces it twice), each followed by the answer to
  // the request made on it.
  const std::vector<std::string> expected = {"watching",      "init attached", "status 1",
                                             "message cc00", "status 0",      "status 1",
                                             "message cc00", "end 0"};
  EXPECT_EQ(events, expected) << ending.out;
}

}  // namespace
}  // namespace VexoLib::testing
