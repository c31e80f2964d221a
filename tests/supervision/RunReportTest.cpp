// What a programming run tells a host beyond the Parts: its phases and the packets answered as
// it goes, where and why it stopped at its end, and its text through the host's sink.
#include <algorithm>
#include <string>

#include "HexCode.h"
#include "TiloUnit.h"
#include "WindowedHost.h"

namespace VexoLib::testing {
namespace {

using Events = std::vector<std::string>;

// Runs the same image as a host would and checks what the run reports of itself by three ways: the
// recorded notifications, the report read after the end, and the text it says. SetUp prepares a
// loaded, recorded device, and Codes() picks one source's numbers out of the shared event list.
// RunFailure reuses that set-up for a table of faults, each put in place just before a blocking
// run. The last test needs no device: it checks a LoopTimer on the same message loop.
class RunReport : public WindowedHost {
 protected:
  void SetUp() override {
    id = world.PlugVexo(vexo);
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
    ASSERT_TRUE(device.OpenTiloHEXFile(HexCode::Lines));
    Record(device);
    RunFor(kHalfInterval + 2 * kInterval);
    events.clear();
  }
  // The codes of one notification source, in order.
  std::vector<int> Codes(int source) const {
    std::vector<int> codes;
    // The closing space keeps source 2 from matching a source such as 20; what follows the prefix
    // is the code, so "progress 4 1" gives 1 for source 4.
    const std::string prefix = "progress " + std::to_string(source) + " ";
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) codes.push_back(std::stoi(e.substr(prefix.size())));
    }
    return codes;
  }

  VexoDevice device;
  sim::World::InterfaceId id = 0;
};

TEST_F(RunReport, PhasesComeInOrderOnceEachAndPacketsCountUpToTheImagesBeforeTheEnd) {
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  RunFor(60000);
  EXPECT_EQ(Codes(kNotificationSourceProgrammingPhase),
            (std::vector<int>{kPhaseUpdateRequest, kPhaseErase, kPhaseErasePause, kPhaseProgramming,
                              kPhaseClosing}));
  const std::vector<int> packets = Codes(kNotificationSourceProgrammingPackets);
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets.front(), 0);
  EXPECT_EQ(packets.back(), 725);
  // Equal neighbours pass: a count may be told again, but it must not fall.
  EXPECT_TRUE(std::is_sorted(packets.begin(), packets.end()));
  EXPECT_GT(packets.size(), 200U) << "once a tick while packets go out";
  // The phase before the per-cent of the same tick; the end after all of them.
  const auto firstPhase = std::find(events.begin(), events.end(), "progress 4 1");
  const auto firstPercent = std::find(events.begin(), events.end(), "progress 2 0");
  // Iterators into one vector compare by position; a phase that was never told would be end() and
  // fail here.
  EXPECT_LT(firstPhase, firstPercent);
  EXPECT_EQ(events.back(), "progress 3 1");

  const ProgrammingReport report = device.LastProgrammingReport();
  EXPECT_EQ(report.cause, ProgrammingCause::None);
  EXPECT_EQ(report.packetsAnswered, 725U);
  EXPECT_EQ(report.packetsInImage, 725U);
}

// Where and why a run stopped, for each way it can fail.
struct Failure {
  const char* name;
  // Called after Init and the loading of the image, so the fault strikes the run alone.
  std::function<void(emulator::VexoBridge&, sim::World&, sim::World::InterfaceId)> fault;
  ProgrammingStep step;
  ProgrammingCause cause;
  std::uint32_t packetsAnswered;
  // Counted from 1, and 0 when the run stopped outside the packets: with 200 answered, the one
  // that failed is 201.
  std::uint32_t packet;
  // The failed packet's address, 26 further for each packet before it: packet 5 is at 0x2000 + 4 *
  // 26 = 0x2068.
  std::uint32_t address;
  std::uint8_t answerCode = 0;
  // Compared for a wrong answer only; the echo of packet 5 is one too high, 0x2069.
  std::uint32_t answerAddress = 0;
};
// Found by GoogleTest through the argument's type, so a failure shows the row's name instead of
// its raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

// Frames: 1 the update request, 2 the erase, 3 on the packets (the test image has no gap).
const Failure kFailures[] = {
    {"GoneAtTheUpdateRequest", [](auto& v, auto&, auto) { v.Unit().faults.vanishAfterFrames = 0; },
     ProgrammingStep::UpdateRequest, ProgrammingCause::Gone, 0, 0, 0},
    {"SilentAtTheErase", [](auto& v, auto&, auto) { v.Unit().faults.silentAtFrame = 2; },
     ProgrammingStep::Erase, ProgrammingCause::NoAnswer, 0, 0, 0},
    {"GoneAfter200Packets", [](auto& v, auto&, auto) { v.Unit().faults.vanishAfterFrames = 202; },
     ProgrammingStep::ProgramPacket, ProgrammingCause::Gone, 200, 201, 0x2000 + 200 * 26},
    {"WrongEchoOfPacket5", [](auto& v, auto&, auto) { v.Unit().faults.wrongAddressAtPacket = 5; },
     ProgrammingStep::ProgramPacket, ProgrammingCause::WrongAnswer, 4, 5, 0x2000 + 4 * 26, 0x0A,
     0x2000 + 4 * 26 + 1},
    {"TakenByAnotherProgram", [](auto&, auto& w, auto id) { w.ClaimForAnotherProcess(id, true); },
     ProgrammingStep::None, ProgrammingCause::InUse, 0, 0, 0},
};

class RunFailure : public RunReport, public ::testing::WithParamInterface<Failure> {};

TEST_P(RunFailure, TellsWhereAndWhy) {
  const Failure& f = GetParam();
  f.fault(*vexo, world, id);
  // A blocking start returns the run's outcome, so even a bridge in use gives kNotCompleted here,
  // where a start without blocking gives kStarted.
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted);
  const ProgrammingReport r = device.LastProgrammingReport();
  EXPECT_EQ(r.step, f.step);
  EXPECT_EQ(r.cause, f.cause);
  EXPECT_EQ(r.packetsAnswered, f.packetsAnswered);
  EXPECT_EQ(r.packet, f.packet);
  EXPECT_EQ(r.address, f.address);
  EXPECT_EQ(r.answerCode, f.answerCode);
  if (f.cause == ProgrammingCause::WrongAnswer) {
    EXPECT_EQ(r.answerAddress, f.answerAddress);
  }
}

// The names become part of the test names, so each must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(RunReport, RunFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RunReport, TheHostsSinkGetsTheRunsTextAndTheLoadersInsteadOfTheirChannels) {
  std::vector<std::pair<TextKind, std::string>> said;
  // The sink keeps a reference to said, which ends before the fixture's device does; the empty
  // sink set below lets go of it.
  device.SetTextSink([&said](TextKind kind, std::string_view text) { said.emplace_back(kind, text); });
  world.ClearDebugOutput();
  ASSERT_EQ(device.TiloProgram(true), kStarted);
  EXPECT_TRUE(world.DebugOutput().empty()) << "nothing on the debugger channel";
  ASSERT_GT(said.size(), 2836U);
  EXPECT_EQ(said.front(), std::make_pair(TextKind::Diagnostic, std::string("\nUPDATE STARTED\n")));
  EXPECT_EQ(said.back(), std::make_pair(TextKind::Diagnostic, std::string("\nUPDATE COMPLETED\n")));

  said.clear();
  // The record announces 0x10 = 16 data bytes but brings two, AA and BB.
  const std::vector<std::string> bad = {":10400000AABB"};
  EXPECT_FALSE(device.OpenTiloHEXFile(bad));
  ASSERT_EQ(said.size(), 1U);
  EXPECT_EQ(said.front().first, TextKind::ParseError);
  EXPECT_EQ(said.front().second.rfind("Intel HEX line 1: record too short", 0), 0U) << said.front().second;

  // Without a sink, the channel again.
  device.SetTextSink({});
  world.ClearDebugOutput();
  ASSERT_EQ(device.TiloProgram(true), kStarted);
  EXPECT_EQ(world.DebugOutput().front(), "\nUPDATE STARTED\n");
}

TEST_F(RunReport, ALoopTimerTicksOnItsThreadUntilItIsGone) {
  int ticks = 0;
  {
    // Ticks fall at 250, 500, 750 and 1000 ms, four within 1100; the scope's end destroys the
    // timer, so the next 1000 ms add none.
    const LoopTimer timer(250, [&ticks] { ++ticks; });
    RunFor(1100);
  }
  EXPECT_EQ(ticks, 4);
  RunFor(1000);
  EXPECT_EQ(ticks, 4);
}

}  // namespace
}  // namespace VexoLib::testing
