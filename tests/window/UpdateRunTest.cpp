// An update in the window: the bar moves evenly with the run and never back, the phase and the
// time left go with it, the window refuses to close while the unit is programmed, and the end
// is told: completed with Close, or failed with where, why and what to do, and Update again
// once the bridge is back.
#include <algorithm>
#include <functional>

#include "UpdaterFixture.h"

namespace TiloWindow::testing {
namespace {

using std::chrono::milliseconds;

// Runs whole firmware updates through the model on the virtual clock and checks the view a window
// would show. SetUp plugs the bridge, starts the model and insists that the bridge is ready; a
// test then presses the button, lets RunFor or RunUpdate move the clock, and reads the outcome
// through Now and Text. The expected times, packets and addresses follow from the simulated timing
// and the 725-packet image, so a change to either shifts them. The parameterized cases at the end
// set a fault before the press and compare the failure texts.
class Update : public Updater {
 protected:
  // The bridge has to be plugged before Started, whose few ticks are what the ready status rests
  // on. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    id = world.PlugVexo(vexo);
    Started();
    ASSERT_EQ(model->State().bridge, BridgeStatus::Ready);
  }
  // Names the plugged interface to Unplug and to the fault that claims it for another process.
  VexoLib::sim::World::InterfaceId id = 0;
};

TEST_F(Update, TheBarMovesEvenlyWithTheRunToCompletedAndClose) {
  const std::uint64_t start = world.NowMs();
  ASSERT_EQ(model->Press(), UpdaterModel::Action::None);
  ASSERT_EQ(model->State().stage, Stage::Running);
  EXPECT_EQ(Text(Part::Caution), "Do not disconnect the unit.");
  EXPECT_FALSE(Now().buttonEnabled);
  EXPECT_EQ(Text(Part::Safety), "(hidden)");

  std::vector<int> percents;
  std::vector<std::string> phases;
  std::vector<int> packets;
  // The 70 s limit ends the loop should the run never finish; the check for Completed further down
  // then fails.
  while (model->State().stage == Stage::Running && world.NowMs() - start < 70000) {
    RunFor(500);
    // The run may end within the half second just passed. Its view is then the completed one,
    // which has no phase and would spoil the samples.
    if (model->State().stage != Stage::Running) break;
    const auto elapsed = static_cast<double>(world.NowMs() - start);
    percents.push_back(Now().percent);
    // Evenly: the bar tells the share of the run's time that lies behind, pauses included
    // (the whole run takes about 46.3 s here).
    EXPECT_NEAR(Now().percent, elapsed / 463.0, 4.0) << "at " << elapsed << " ms";
    // The same measure from the other side: at 10000 ms about 36300 ms should be left, give or
    // take 2500.
    const milliseconds left = model->State().left;
    EXPECT_NEAR(static_cast<double>(left.count()), 46300.0 - elapsed, 2500.0) << "at " << elapsed << " ms";
    std::string phase = Text(Part::Phase);
    // The prefix is 15 characters long, so "Writing packet 42 of 725..." leaves "42 of 725..." and
    // stoi stops at the space. The number is then replaced by N, which folds the packet texts into
    // one phase.
    if (phase.rfind("Writing packet ", 0) == 0) {
      packets.push_back(std::stoi(phase.substr(15)));
      phase = "Writing packet N of 725...";
      EXPECT_EQ(Text(Part::Phase), "Writing packet " + std::to_string(packets.back()) + " of 725...");
    }
    // Only a change is added, so a phase that came back later would show as an extra entry.
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  }
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << "the bar never goes back";
  // 46.3 s in steps of 0.5 s make about 92 looks; more than 80 shows that the run was sampled
  // almost to its end.
  EXPECT_GT(percents.size(), 80U);
  // The erase is answered at once, and the last program complete takes one exchange: both
  // fall between two looks.
  EXPECT_EQ(phases, (std::vector<std::string>{"Asking the unit to start its update...",
                                              "Erased; the unit gets ready to be written...",
                                              "Writing packet N of 725..."}));
  EXPECT_TRUE(std::is_sorted(packets.begin(), packets.end()));
  ASSERT_FALSE(packets.empty());
  // Packets pass between two looks, so the first one seen need not be 1, nor the last one 725.
  EXPECT_LT(packets.front(), 20);
  EXPECT_GT(packets.back(), 700);

  EXPECT_EQ(model->State().stage, Stage::Completed);
  EXPECT_EQ(Now().percent, 100);
  EXPECT_EQ(Text(Part::Result), "The update completed in 46 s.");
  EXPECT_EQ(Text(Part::Next), "The unit runs its new firmware. You can disconnect it now.");
  EXPECT_EQ(Text(Part::Caution), "(hidden)");
  EXPECT_EQ(Text(Part::Button), "Close");
  EXPECT_TRUE(Now().buttonEnabled);
  // The flash is compared with the image decoded from the same HEX lines the model got, so success
  // does not rest on the texts alone.
  EXPECT_EQ(vexo->Unit().Flash(), Image());
  EXPECT_EQ(model->Press(), UpdaterModel::Action::Close);
  EXPECT_TRUE(model->RequestClose());
}

TEST_F(Update, ClosingIsRefusedWhileTheUnitIsProgrammedWithTheTimeItStillTakes) {
  model->Press();
  // 20 of about 46.3 s are gone, which leaves the 26 s the notice must name.
  RunFor(20000);
  EXPECT_EQ(Text(Part::Notice), "(hidden)");
  EXPECT_FALSE(model->RequestClose());
  const std::string notice = Text(Part::Notice);
  EXPECT_EQ(notice,
            "The window cannot be closed while the unit is being programmed: stopped now, it would be left "
            "without firmware. The update ends in about 26 s.");
  EXPECT_EQ(model->State().stage, Stage::Running) << "the run goes on";
  RunFor(10000);
  EXPECT_NE(Text(Part::Notice).find("ends in about 16 s"), std::string::npos) << "the time counts down";

  // RunUpdate presses the button before it loops. In mid-run that press must give None, and the
  // loop then takes the run to its end.
  RunUpdate();
  EXPECT_EQ(model->State().stage, Stage::Completed);
  EXPECT_EQ(Text(Part::Notice), "(hidden)");
  EXPECT_TRUE(model->RequestClose());
}

TEST_F(Update, AnUnplugMidRunIsShownAtOnceThenTheFailureAndUpdateAgainOnceTheBridgeIsBack) {
  model->Press();
  RunFor(20000);
  world.Unplug(id);
  // One interval must be enough for the bridge text to change; the failure itself is looked for
  // only after RunUpdate has moved the clock further.
  RunFor(kInterval);
  EXPECT_EQ(Text(Part::Bridge), "The Vexo bridge was unplugged. Connect it again.");
  RunUpdate();
  ASSERT_EQ(model->State().stage, Stage::Failed);
  const std::string result = Text(Part::Result);
  EXPECT_EQ(result.rfind("The update failed at packet ", 0), 0U) << result;
  EXPECT_NE(result.find("(unit address 0x"), std::string::npos) << result;
  EXPECT_NE(result.find("): the bridge went away."), std::string::npos) << result;
  EXPECT_EQ(Text(Part::Next),
            "The unit is erased or half-written and will not run until it is programmed: reconnect the bridge, "
            "then press Update again now.");
  EXPECT_EQ(Text(Part::Button), "Update again");
  EXPECT_FALSE(Now().buttonEnabled);
  // At 20 s of about 46.3 s the bar stands near 43, so these bounds demand that it stays where the
  // run stopped, neither emptied nor filled.
  const int stoppedAt = Now().percent;
  EXPECT_GT(stoppedAt, 30);
  EXPECT_LT(stoppedAt, 60);
  EXPECT_TRUE(model->RequestClose()) << "nothing runs any more";

  world.PlugVexo(vexo);
  // Plugging the bridge in again starts nothing by itself: the button becomes enabled, and the old
  // result stays until RunUpdate presses it.
  RunFor(3 * kInterval);
  EXPECT_EQ(Text(Part::Bridge), "The Vexo bridge is ready (firmware 1.0.0.0).");
  EXPECT_TRUE(Now().buttonEnabled);
  EXPECT_EQ(Text(Part::Result), result) << "the failure stays until the next run";

  RunUpdate();
  EXPECT_EQ(model->State().stage, Stage::Completed);
  EXPECT_EQ(vexo->Unit().Flash(), Image());
}

// One fault with the two texts it must lead to. The function gets the emulated bridge, the world
// and the interface id, and is called before the run starts.
struct RunFault {
  const char* name;
  std::function<void(VexoLib::emulator::VexoBridge&, VexoLib::sim::World&, VexoLib::sim::World::InterfaceId)> fault;
  const char* result;
  const char* next;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// bytes.
void PrintTo(const RunFault& f, std::ostream* os) { *os << f.name; }

// Frames: 1 the update request, 2 the erase, then the packets from frame 3.
const RunFault kRunFaults[] = {
    {"AnotherProgramTakesTheBridge", [](auto&, auto& w, auto id) { w.ClaimForAnotherProcess(id, true); },
     "The update failed at its start: another program's update holds the bridge.",
     "The unit has not been erased: press Update again."},
    {"TheUnitStopsAnswering", [](auto& v, auto&, auto) { v.Unit().faults.silentAtFrame = 102; },
     "The update failed at packet 100 of 725 (unit address 0x2A0E): the unit did not answer within 8 s.",
     "The unit is erased or half-written and will not run until it is programmed: do not unplug it, press "
     "Update again now."},
    {"TheUnitEchoesAnotherAddress", [](auto& v, auto&, auto) { v.Unit().faults.wrongAddressAtPacket = 5; },
     "The update failed at packet 5 of 725 (unit address 0x2068): the unit's answer was for unit address "
     "0x2069, not 0x2068.",
     "The unit is erased or half-written and will not run until it is programmed: do not unplug it, press "
     "Update again now."},
};

class FailedRun : public Update, public ::testing::WithParamInterface<RunFault> {};

TEST_P(FailedRun, TellsWhereWhyAndWhatToDoAndMayBeTriedAgain) {
  // Even a bridge claimed by another program does not change what Press returns: RunUpdate expects
  // None, and the refusal shows as a failed run.
  GetParam().fault(*vexo, world, id);
  RunUpdate();
  ASSERT_EQ(model->State().stage, Stage::Failed);
  // Frame 102 is packet 100, two frames being spent before the first packet. The addresses in the
  // texts step by 26 per packet from 0x2000: packet 5 is at 0x2000 + 4 x 26 = 0x2068, packet 100
  // at 0x2000 + 99 x 26 = 0x2A0E.
  EXPECT_EQ(Text(Part::Result), GetParam().result);
  EXPECT_EQ(Text(Part::Next), GetParam().next);
  EXPECT_EQ(Text(Part::Button), "Update again");
  EXPECT_TRUE(Now().buttonEnabled) << "the bridge is still there";
  EXPECT_NE(Text(Part::Safety), "(hidden)") << "before the next try";
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedRun, ::testing::ValuesIn(kRunFaults),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace TiloWindow::testing
