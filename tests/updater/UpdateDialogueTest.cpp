// The console dialogue of TILO_ZE_update, driven by scripted keys against the emulated device.
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "TiloUnit.h"
#include "flow/UpdateFlow.h"

namespace VexoLib::testing {
namespace {

// Keys from a script, one character each; everything written goes into one transcript, with
// echoed keys where a console would show them.
class ScriptedConsole final : public TiloUpdate::Console {
 public:
  explicit ScriptedConsole(std::string keys) : keys_(keys.begin(), keys.end()) {}

  void WriteLine(std::string_view text) override {
    // The comparison comes before the append, so a failing line never reaches the transcript: in
    // AnErrorIsRaised, "UPDATE IN PROGRESS..." is missing from the expected text and only "ERROR
    // (console broke)" follows the warning.
    if (text == failOn) throw std::runtime_error("console broke");
    out += text;
    out += '\n';
  }
  void Write(std::string_view text) override { out += text; }
  void WriteNotice(std::string_view text) override { notices.emplace_back(text); }
  std::optional<char> ReadKeyWithEcho() override {
    auto key = Next();
    // Only the key itself is added. The line break after it in the transcript has to come from the
    // dialogue, and a read past the script's end adds nothing, which gives "\nselect: \n".
    if (key) out += *key;
    return key;
  }
  std::optional<char> ReadKeyWithoutEcho() override { return Next(); }
  [[nodiscard]] bool InputEnded() const override { return ended_; }

  [[nodiscard]] std::size_t KeysLeft() const { return keys_.size(); }

  std::string out;
  std::vector<std::string> notices;  // beside the dialogue, on standard error
  std::string failOn = "\x01";  // a line whose writing raises an error

 private:
  std::optional<char> Next() {
    if (keys_.empty()) {
      // Set by a read that finds no key, not by taking the last one: after the k of "19k" the
      // input still counts as open until something asks for a fourth key.
      ended_ = true;
      return std::nullopt;
    }
    const char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<char> keys_;
  bool ended_ = false;
};

// Expected once, at the start of each transcript; a return to the menu repeats only the "select: "
// prompt.
const std::string kMenu =
    "\nTILO ZE update (version 1.1, 20/03/2017)\n-----------------------------\n\n1) Vexo\nq) quit\n";
const std::string kRule(65, '-');
const std::string kWarning =
    "\n\n" + kRule + "\n" +
    "Please close all running programs and disable energy saving mode,\n"
    "screen saver and anti-virus softwares.                           \n"
    "\n"
    "Press '9' to proceed or any other key to return to main menu.    \n" +
    kRule + "\n\n\n";

class UpdateDialogue : public SimTest {
 protected:
  int Run(ScriptedConsole& console) { return TiloUpdate::Main(console); }
};

TEST_F(UpdateDialogue, OnlyLowerCaseQQuitsAndTheWarningKeyIsNotShown) {
  // Q and x are echoed and refused, 1 brings up the warning, the second x declines it without an
  // echo, and q quits. The last 1 must stay unread, which shows that nothing is read after
  // quitting.
  ScriptedConsole console("Qx1xq1");
  EXPECT_EQ(Run(console), 0);
  EXPECT_EQ(console.out, kMenu + "\nselect: Q\n" + "\nselect: x\n" + "\nselect: 1\n" + kWarning +
                             "\nselect: q\n");
  EXPECT_EQ(console.KeysLeft(), 1U);
  EXPECT_EQ(world.OpensSoFar(), 0) << "no update was attempted";
}

TEST_F(UpdateDialogue, AnUpdateCompletesAndTheFlashHoldsTheImage) {
  world.PlugVexo(vexo);
  // 1 selects the bridge, 9 accepts the warning unseen, and k answers "Press any key." with an
  // echo. The spare 1 would be taken by a menu if the dialogue went back to one.
  ScriptedConsole console("19k1");
  EXPECT_EQ(Run(console), 0);
  EXPECT_EQ(console.out, kMenu + "\nselect: 1\n" + kWarning +
                             "UPDATE IN PROGRESS...\nUPDATE COMPLETED\nPress any key.\nk");
  EXPECT_EQ(console.KeysLeft(), 1U) << "never back to the menu";
  EXPECT_EQ(vexo->Unit().PacketsProgrammed(), 725U);
  EXPECT_EQ(world.OpenDevices(), 0);
  EXPECT_EQ(world.DebugOutput().back(), "\nUPDATE COMPLETED\n")
      << "the run's lines go to the debugger output, not the console";
}

struct Ending {
  const char* name;
  bool plugged;
  // Null where the emulated bridge is to behave normally; otherwise applied to it before it is
  // plugged in.
  void (*fault)(emulator::VexoBridge&);
  const char* failOn;  // a line whose writing raises an error, or none
  const char* lines;  // what the update writes
};
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }


const Ending kEndings[] = {
    {"NoDevice", false, nullptr, nullptr, "DEVICE NOT FOUND\n"},
    {"DeviceInBootMode", true, [](emulator::VexoBridge& v) { v.settings.runMode = 1; }, nullptr,
     "DEVICE NOT FOUND\n"},
    {"UnitAnswersWrongly", true,
     [](emulator::VexoBridge& v) { v.Unit().faults.wrongEchoAtFrame = 3; }, nullptr,
     "UPDATE IN PROGRESS...\nUPDATE ERROR\n"},
    {"UnitVanishes", true, [](emulator::VexoBridge& v) { v.Unit().faults.vanishAfterFrames = 50; },
     nullptr, "UPDATE IN PROGRESS...\nUPDATE ERROR\n"},
    {"AnErrorIsRaised", true, nullptr, "UPDATE IN PROGRESS...", "ERROR (console broke)\n"},
};

// UpdateDialogue already brings the googletest fixture base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second one.
class UpdateEnding : public UpdateDialogue, public ::testing::WithParamInterface<Ending> {};

TEST_P(UpdateEnding, TellsTheOutcomeWaitsForAKeyAndEndsWithCode0) {
  const auto& e = GetParam();
  // The fault is in place before the bridge can be seen, so the dialogue's first look already
  // meets it, as the boot mode case needs.
  if (e.fault) e.fault(*vexo);
  if (e.plugged) world.PlugVexo(vexo);
  ScriptedConsole console("19k1");
  if (e.failOn != nullptr) console.failOn = e.failOn;
  EXPECT_EQ(Run(console), 0);
  EXPECT_EQ(console.out,
            kMenu + "\nselect: 1\n" + kWarning + e.lines + "Press any key.\nk");
  EXPECT_EQ(console.KeysLeft(), 1U) << "never back to the menu";
  // Holds for the failing runs too: a wrong echo, a vanished unit or an exception must not leave a
  // device open.
  EXPECT_EQ(world.OpenDevices(), 0);
  EXPECT_TRUE(console.notices.empty());
}

// Another program's update holds the bridge: this one says so beside its usual line, and
// leaves the bridge alone.
TEST_F(UpdateDialogue, ABridgeInUseIsToldApartAndNotTouched) {
  // The claim needs the interface's id, so plugging comes first; both precede the dialogue, which
  // therefore finds the bridge already held.
  const auto id = world.PlugVexo(vexo);
  world.ClaimForAnotherProcess(id, true);
  ScriptedConsole console("19k");
  EXPECT_EQ(Run(console), 0);
  EXPECT_EQ(console.out, kMenu + "\nselect: 1\n" + kWarning + "DEVICE NOT FOUND\nPress any key.\nk");
  EXPECT_EQ(console.notices, std::vector<std::string>{"the bridge is in use by another program"});
  EXPECT_TRUE(vexo->Received().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, UpdateEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateDialogue, EndOfInputEndsTheProgramWherever) {
  world.PlugVexo(vexo);
  struct Case {
    std::string keys;
    std::string tail;  // after the menu
  };
  // End of input is not taken for "any other key": after "1" the transcript stops at the warning,
  // where a declined warning would show another "select: " prompt. With "19" the run still
  // completes, and only the wait for a key finds the input ended.
  const Case cases[] = {
      {"", "\nselect: \n"},
      {"x", "\nselect: x\n\nselect: \n"},
      {"1", "\nselect: 1\n" + kWarning},
      {"19", "\nselect: 1\n" + kWarning + "UPDATE IN PROGRESS...\nUPDATE COMPLETED\nPress any key.\n"},
  };
  for (const auto& c : cases) {
    // A new console for each case, since keys, transcript and end state belong to one run. The
    // plugged bridge is shared, but only the last case gets as far as using it.
    ScriptedConsole console(c.keys);
    EXPECT_EQ(Run(console), 0) << c.keys;
    EXPECT_EQ(console.out, kMenu + c.tail) << "keys: " << c.keys;
  }
}

}  // namespace
}  // namespace VexoLib::testing
