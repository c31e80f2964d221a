// What the window says of the bridge: nothing attached, ready with its firmware, each reason
// why an attached bridge cannot be used (at the start and on its arrival), and an unplug shown
// at once; the button works only while the bridge is ready.
#include <functional>

#include "UpdaterFixture.h"

namespace TiloWindow::testing {
namespace {

using VexoLib::sim::World;

// Changes the simulated world, lets its clock run for some intervals, then reads the bridge's line
// and the button as the window would show them. The model is pressed even while the button is off,
// so it must itself refuse to start a run. A table of unusable bridges then goes through one
// shared test, each row once with the bridge there at the start and once with it arriving later.
TEST_F(Updater, FollowsTheBridgeInAndOutWithTheButtonOnlyWhileItIsReady) {
  Started();
  EXPECT_EQ(Text(Part::Bridge), "Connect the Vexo bridge.");
  EXPECT_EQ(Text(Part::Button), "Update");
  EXPECT_FALSE(Now().buttonEnabled);
  EXPECT_EQ(model->Press(), UpdaterModel::Action::None);
  EXPECT_EQ(model->State().stage, Stage::Idle) << "no run without a bridge";

  const auto id = world.PlugVexo(vexo);
  // An arrival gets three intervals, the removal below only one: a longer wait there would no
  // longer prove that an unplug shows at the next tick.
  RunFor(3 * kInterval);
  EXPECT_EQ(Text(Part::Bridge), "The Vexo bridge is ready (firmware 1.0.0.0).");
  EXPECT_TRUE(Now().buttonEnabled);

  // Shown at the tick after the removal.
  world.Unplug(id);
  RunFor(kInterval);
  EXPECT_EQ(Text(Part::Bridge), "The Vexo bridge was unplugged. Connect it again.");
  EXPECT_FALSE(Now().buttonEnabled);

  world.PlugVexo(vexo);
  RunFor(3 * kInterval);
  EXPECT_EQ(Text(Part::Bridge), "The Vexo bridge is ready (firmware 1.0.0.0).");
  EXPECT_TRUE(Now().buttonEnabled);
  EXPECT_EQ(Text(Part::Safety),
            "Please close all running programs and disable energy saving mode, screen saver and "
            "anti-virus softwares.");
}

TEST_F(Updater, ReadyAtTheStartWhenTheBridgeIsThere) {
  world.PlugVexo(vexo);
  // Make and Start are called apart here, so that the text can be read before the model has
  // started.
  Make();
  EXPECT_EQ(Text(Part::Bridge), "Looking for the Vexo bridge...") << "before the first look";
  model->Start();
  RunFor(kHalfInterval + kInterval);
  EXPECT_EQ(Text(Part::Bridge), "The Vexo bridge is ready (firmware 1.0.0.0).");
  EXPECT_TRUE(Now().buttonEnabled);
  EXPECT_TRUE(model->RequestClose()) << "nothing runs: the window may close";
}

// One row of the table: how to make the bridge unusable, and the status and words that must
// follow. The claim by another program is a flag of its own because it needs the interface's id,
// which exists only after the plug, when the setting has already been applied.
struct Unusable {
  const char* name;
  std::function<void(VexoLib::emulator::VexoBridge&)> setting;
  bool heldByAnotherProgram;
  BridgeStatus status;
  const char* words;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Unusable; a failure then prints the row's name.
void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

// The InUse row needs its empty lambda: Plug calls each setting unchecked, and an empty
// std::function would throw. The mode number set in the first row appears again in its words, so
// the two change together.
const Unusable kUnusable[] = {
    {"OtherRunMode", [](auto& v) { v.settings.runMode = 2; }, false, BridgeStatus::OtherRunMode,
     "The Vexo bridge runs in another mode (run mode 2), in which it cannot update the unit. Unplug it and "
     "plug it back in."},
    {"CannotOpen", [](auto& v) { v.transport.refuseOpenForReading = true; }, false, BridgeStatus::CannotOpen,
     "The Vexo bridge is connected but cannot be opened. Unplug it and plug it back in."},
    {"NoAnswer", [](auto& v) { v.settings.silent = true; }, false, BridgeStatus::NoAnswer,
     "The Vexo bridge is connected but does not answer. Unplug it and plug it back in."},
    {"InUse", [](auto&) {}, true, BridgeStatus::InUse,
     "The Vexo bridge is in use by another program's update. When that has ended, unplug the bridge and "
     "plug it back in."},
};

class UnusableBridge : public Updater, public ::testing::WithParamInterface<std::tuple<Unusable, bool>> {
 protected:
  // The setting goes in before the plug and the claim follows at once, before the test runs the
  // clock, so the model's first look finds the bridge already unusable.
  World::InterfaceId Plug() {
    const Unusable& u = std::get<0>(GetParam());
    u.setting(*vexo);
    const auto id = world.PlugVexo(vexo);
    if (u.heldByAnotherProgram) world.ClaimForAnotherProcess(id, true);
    return id;
  }
};

// The same words whether the bridge was there at the start or arrives later; once it goes,
// the window asks for the bridge again.
TEST_P(UnusableBridge, IsSaidSoInWordsAndTheButtonStaysOff) {
  const auto& [u, atStart] = GetParam();
  World::InterfaceId id = 0;
  if (atStart) {
    id = Plug();
    Started();
  } else {
    Started();
    EXPECT_EQ(Text(Part::Bridge), "Connect the Vexo bridge.");
    id = Plug();
    RunFor(3 * kInterval);
  }
  EXPECT_EQ(model->State().bridge, u.status);
  EXPECT_EQ(Text(Part::Bridge), u.words);
  EXPECT_FALSE(Now().buttonEnabled);
  model->Press();
  EXPECT_EQ(model->State().stage, Stage::Idle);

  world.Unplug(id);
  RunFor(3 * kInterval);
  // The plain request is expected here, not the "was unplugged" text that the first test expects
  // once a ready bridge goes.
  EXPECT_EQ(Text(Part::Bridge), "Connect the Vexo bridge.");
}

// Four rows times two arrivals make eight tests, such as InUseAtTheStart and InUseOnArrival. The
// row's name becomes part of the test's name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Bridges, UnusableBridge, ::testing::Combine(::testing::ValuesIn(kUnusable), ::testing::Bool()),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "AtTheStart" : "OnArrival");
                         });

}  // namespace
}  // namespace TiloWindow::testing
