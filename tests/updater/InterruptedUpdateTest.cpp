// Signals during the update dialogue: the programming run is not cut short. The dialogue runs in
// a child process, since the signal ends it in the end.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <string>

#include "ChildProcess.h"
#include "SimFixture.h"
#include "flow/UpdateFlow.h"

namespace VexoLib::testing {
namespace {

// Scripted keys; every text goes to standard output as it is written, so that the parent sees
// all of it however the child ends.
class PassThroughConsole final : public TiloUpdate::Console {
 public:
  explicit PassThroughConsole(std::string keys) : keys_(keys.begin(), keys.end()) {}
  void WriteLine(std::string_view text) override {
    SayInChild(text);
    SayInChild("\n");
  }
  void Write(std::string_view text) override { SayInChild(text); }
  void WriteNotice(std::string_view text) override {
    SayInChild(text);
    SayInChild("\n");
  }
  std::optional<char> ReadKeyWithEcho() override { return Next(); }
  std::optional<char> ReadKeyWithoutEcho() override { return Next(); }
  [[nodiscard]] bool InputEnded() const override { return keys_.empty(); }

 private:
  std::optional<char> Next() {
    if (keys_.empty()) return std::nullopt;
    const char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<char> keys_;
};

class InterruptedUpdate : public SimTest {};

TEST_F(InterruptedUpdate, ASignalDuringTheRunTakesEffectAfterTheResultLine) {
  world.PlugVexo(vexo);
  const auto ending = RunInChild([this] {
    // As the unit has just been erased: stopped there, it would be left blank.
    world.OnDebugOutput([](const std::string& line) {
      if (line.find("ERASE COMPLETED") != std::string::npos) kill(getpid(), SIGINT);
    });
    PassThroughConsole console("19k");
    TiloUpdate::Main(console);
  });
  EXPECT_EQ(ending.signal, SIGINT);
  EXPECT_NE(ending.out.find("UPDATE IN PROGRESS...\nUPDATE COMPLETED\n"), std::string::npos)
      << ending.out;
  EXPECT_EQ(ending.out.find("Press any key."), std::string::npos) << "the program ends after it";
  // Told once, and nothing else.
  EXPECT_TRUE(ending.err.starts_with("The update cannot be interrupted now; it ends in about "))
      << ending.err;
  EXPECT_EQ(std::count(ending.err.begin(), ending.err.end(), '\n'), 1) << ending.err;
}

}  // namespace
}  // namespace VexoLib::testing
