// The window's texts from the updater's state alone: which parts each stage shows, the button
// in each stage, the run's phases and the refused close in words.
#include <gtest/gtest.h>

#include <set>

#include "WindowTexts.h"

namespace TiloWindow {
namespace {

using std::chrono::milliseconds;

// Feeds hand-built updater states to Describe and compares the views that come back, with no
// bridge, clock or window involved. In makes a state for a stage and a bridge status, and a test
// then changes the fields it is about. ShownParts reduces a view to the set of its shown parts by
// walking kLayout, so a part absent from that table would go unnoticed. Tables of rows cover the
// parts and the button; the remaining tests cover wording and the time format.
std::set<Part> ShownParts(const WindowView& view) {
  std::set<Part> shown;
  for (const PartLayout& p : kLayout) {
    if (view[p.part].shown) shown.insert(p.part);
  }
  return shown;
}

// A failed state also gets the facts of a run whose erase was not answered, since its result text
// is made from them. A test about another kind of failure has to replace them.
UpdaterState In(Stage stage, BridgeStatus bridge = BridgeStatus::Ready) {
  UpdaterState s;
  s.stage = stage;
  s.bridge = bridge;
  s.firmwareVersion = "1.0.0.0";
  s.packets = 725;
  if (stage == Stage::Failed) {
    VexoLib::ProgrammingReport report;
    report.step = VexoLib::ProgrammingStep::Erase;
    report.cause = VexoLib::ProgrammingCause::NoAnswer;
    s.failure = Vexo::FactsOf(report);
  }
  return s;
}

TEST(WindowTexts, EachStageShowsItsParts) {
  using P = Part;
  struct Row {
    UpdaterState state;
    std::set<Part> shown;
  };
  // A refused close is a flag beside the Running stage, not a stage of its own: it adds the notice
  // and hides nothing.
  UpdaterState refused = In(Stage::Running);
  refused.closeRefused = true;
  // A failure without a run: the facts are emptied and the reason is given in notStarted instead.
  UpdaterState notStarted = In(Stage::Failed);
  notStarted.failure.reset();
  notStarted.notStarted = "an earlier run is still under way";
  const Row rows[] = {
      {In(Stage::Idle, BridgeStatus::Absent), {P::Heading, P::Bridge, P::Safety, P::Button}},
      {In(Stage::Running), {P::Heading, P::Bridge, P::Progress, P::Phase, P::TimeLeft, P::Caution, P::Button}},
      {refused, {P::Heading, P::Bridge, P::Progress, P::Phase, P::TimeLeft, P::Caution, P::Notice, P::Button}},
      {In(Stage::Completed), {P::Heading, P::Bridge, P::Progress, P::Result, P::Next, P::Button}},
      {In(Stage::Failed), {P::Heading, P::Bridge, P::Safety, P::Progress, P::Result, P::Next, P::Button}},
      // Nothing ran: no bar.
      {notStarted, {P::Heading, P::Bridge, P::Safety, P::Result, P::Next, P::Button}},
  };
  // The sets are compared whole, so a part too many fails just as a missing one does.
  for (const Row& row : rows) {
    EXPECT_EQ(ShownParts(Describe(row.state)), row.shown) << "stage " << static_cast<int>(row.state.stage);
  }
  EXPECT_EQ(Describe(notStarted)[Part::Result].text, "The update could not start: an earlier run is still under way.");
}

TEST(WindowTexts, TheButtonSaysWhatItDoesAndWorksOnlyWithAReadyBridgeOrToClose) {
  struct Row {
    Stage stage;
    BridgeStatus bridge;
    const char* label;
    bool enabled;
  };
  // Two rules show in the rows: a ready bridge does not enable the button during a run, and Close
  // works without a bridge.
  const Row rows[] = {
      {Stage::Idle, BridgeStatus::Ready, "Update", true},
      {Stage::Idle, BridgeStatus::Absent, "Update", false},
      {Stage::Idle, BridgeStatus::OtherRunMode, "Update", false},
      {Stage::Running, BridgeStatus::Ready, "Update", false},
      {Stage::Running, BridgeStatus::Unplugged, "Update", false},
      {Stage::Failed, BridgeStatus::Ready, "Update again", true},
      {Stage::Failed, BridgeStatus::Unplugged, "Update again", false},
      {Stage::Completed, BridgeStatus::Ready, "Close", true},
      {Stage::Completed, BridgeStatus::Unplugged, "Close", true},
  };
  for (const Row& row : rows) {
    const WindowView view = Describe(In(row.stage, row.bridge));
    EXPECT_EQ(view[Part::Button].text, row.label) << static_cast<int>(row.stage);
    EXPECT_EQ(view.buttonEnabled, row.enabled) << static_cast<int>(row.stage) << " " << static_cast<int>(row.bridge);
  }
}

TEST(WindowTexts, TheRunSaysWhatItDoesHowFarAndHowLongStill) {
  UpdaterState s = In(Stage::Running);
  s.packet = 42;
  s.percent = 27;
  s.left = milliseconds(35400);
  const char* const phases[] = {"Starting the update...", "Asking the unit to start its update...",
                                "Erasing the unit...", "Erased; the unit gets ready to be written...",
                                "Writing packet 42 of 725...", "Finishing..."};
  // The phase number indexes the expected texts, so their order matters. Only phase 4 names the
  // packet.
  for (int phase = 0; phase <= 5; ++phase) {
    s.phase = phase;
    EXPECT_EQ(Describe(s)[Part::Phase].text, phases[phase]);
  }
  const WindowView view = Describe(s);
  EXPECT_EQ(view.percent, 27);
  // 35400 ms are told as 35 s, without the fraction.
  EXPECT_EQ(view[Part::TimeLeft].text, "About 35 s left.");
  // 125 s are 2 min and 5 s; beside minutes the seconds are written with two digits.
  s.left = milliseconds(125000);
  EXPECT_EQ(Describe(s)[Part::TimeLeft].text, "About 2 min 05 s left.");
}

TEST(WindowTexts, ABuildWithTheTestImageSaysSo) {
  UpdaterState s = In(Stage::Idle);
  // The flag is off unless set, so the part stays hidden in an ordinary build.
  EXPECT_FALSE(Describe(s)[Part::TestImage].shown);
  s.testImage = true;
  EXPECT_EQ(Describe(s)[Part::TestImage].text, "This build carries a test image, not the Tilo ZE firmware.");
}

}  // namespace
}  // namespace TiloWindow
