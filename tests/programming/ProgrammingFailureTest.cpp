// Each way an exchange of the run fails: its diagnostic lines, outcome 2, and nothing left open.
#include "Codes.h"
#include "ProgrammingFixture.h"

namespace VexoLib::testing {
namespace {

struct Failure {
  const char* name;
  void (*setUp)(emulator::VexoBridge&);
  const char* message;
  std::size_t framesReceived;
  std::uint64_t elapsedMs;  // on the simulated clock
};
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }


// Frames: 1 update request, 2 erase, 3.. the 725 packets, 728 the closing program complete.
const Failure kFailures[] = {
    {"UpdateRequestWrongAnswer", [](emulator::VexoBridge& v) { v.Unit().faults.wrongEchoAtFrame = 1; },
     "UPDATE REQUEST WRONG ANSWER\n", 1, 0},
    {"UpdateRequestReadError", [](emulator::VexoBridge& v) { v.transport.readError = 31; },
     "UPDATE REQUEST READ ERROR\n", 1, 0},
    {"UpdateRequestTimeout", [](emulator::VexoBridge& v) { v.transport.answerLatencyMs = 8001; },
     "UPDATE REQUEST READ TIMEOUT\n", 1, 8000},
    {"EraseTimeout", [](emulator::VexoBridge& v) { v.Unit().faults.silentAtFrame = 2; },
     "ERASE DEVICE READ TIMEOUT\n", 2, 5000 + 8000},
    {"EraseWrongAnswer", [](emulator::VexoBridge& v) { v.Unit().faults.wrongEchoAtFrame = 2; },
     "ERASE DEVICE WRONG ANSWER\n", 2, 5000},
    {"PacketWrongAddress", [](emulator::VexoBridge& v) { v.Unit().faults.wrongAddressAtPacket = 3; },
     "\nPROGRAM DEVICE WRONG ANSWER", 5, 10000 + 2 * 50},
    {"PacketWrongEcho", [](emulator::VexoBridge& v) { v.Unit().faults.wrongEchoAtFrame = 3; },
     "\nPROGRAM DEVICE WRONG ANSWER", 3, 10000},
    {"PacketTimeout", [](emulator::VexoBridge& v) { v.Unit().faults.silentAtFrame = 100; },
     "PROGRAM DEVICE READ TIMEOUT\n", 100, 10000 + 97 * 50 + 8000},
    {"DeviceVanishes", [](emulator::VexoBridge& v) { v.Unit().faults.vanishAfterFrames = 10; },
     "PROGRAM DEVICE READ ERROR\n", 11, 10000 + 8 * 50},
    {"ClosingWrongAnswer", [](emulator::VexoBridge& v) { v.Unit().faults.wrongEchoAtFrame = 728; },
     "\nPROGRAM COMPLETE WRONG ANSWER", 728, 10000 + 725 * 50},
    {"ClosingTimeout", [](emulator::VexoBridge& v) { v.Unit().faults.silentAtFrame = 728; },
     "PROGRAM COMPLETE READ TIMEOUT\n", 728, 10000 + 725 * 50 + 8000},
};

class ProgrammingFailure : public ProgrammingTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(ProgrammingFailure, EndsTheRunWithItsMessageAndOutcome2) {
  const auto& f = GetParam();
  LoadFirmware();
  f.setUp(*vexo);
  const auto start = world.NowMs();
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunFailed);
  EXPECT_EQ(D().programmingProgress, -1);
  EXPECT_EQ(world.NowMs() - start, f.elapsedMs) << "nothing is retried";
  EXPECT_EQ(Frames().size(), f.framesReceived);
  const auto diagnostics = Diagnostics();
  ASSERT_GE(diagnostics.size(), 3U);
  EXPECT_EQ(diagnostics.front(), "\nUPDATE STARTED\n");
  EXPECT_EQ(diagnostics[diagnostics.size() - 2], f.message);
  EXPECT_EQ(diagnostics.back(), "\nUPDATE FAILED\n");
  EXPECT_EQ(world.OpenDevices(), 0) << "a read cut off at its time-out was cancelled first";
}

INSTANTIATE_TEST_SUITE_P(Failures, ProgrammingFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

// The bridge taken off the bus while the run waits for an answer: the read under way ends
// without a report and the answer buffer, which is not cleared between reads, is examined as
// it is. So the line is the command's wrong-answer message, not its read-error one (that is
// for a read that fails as it is made), and the report tells the bridge gone.
struct GoneWhileWaiting {
  const char* name;
  std::size_t frame;           // the frame whose answer never comes
  std::uint32_t unplugAtMs;    // after the run's start, on the simulated clock
  const char* message;
  ProgrammingStep step;
};
void PrintTo(const GoneWhileWaiting& c, std::ostream* os) { *os << c.name; }

// Frame 1 goes at 0, frame 2 at 5000, packets from 10000 on, 50 ms apart; the closing program
// complete, frame 728, at 10000 + 725 * 50.
const GoneWhileWaiting kGoneWhileWaiting[] = {
    {"AtTheUpdateRequest", 1, 4000, "UPDATE REQUEST WRONG ANSWER\n", ProgrammingStep::UpdateRequest},
    {"AtTheErase", 2, 9000, "ERASE DEVICE WRONG ANSWER\n", ProgrammingStep::Erase},
    {"AtAPacket", 5, 12000, "\nPROGRAM DEVICE WRONG ANSWER", ProgrammingStep::ProgramPacket},
    {"AtTheClosingProgramComplete", 728, 50000, "\nPROGRAM COMPLETE WRONG ANSWER",
     ProgrammingStep::ProgramComplete},
};

class ProgrammingGoneWhileWaiting : public ProgrammingTest,
                                    public ::testing::WithParamInterface<GoneWhileWaiting> {};

TEST_P(ProgrammingGoneWhileWaiting, EndsWithTheWrongAnswerMessageAndTheBridgeGone) {
  const auto& c = GetParam();
  LoadFirmware();
  Unit().faults.silentAtFrame = c.frame;
  ASSERT_EQ(device.TiloProgram(false), 0);
  world.Sleep(c.unplugAtMs);
  ASSERT_TRUE(D().TiloProgramThread.Running());
  ASSERT_EQ(Frames().size(), c.frame) << "waiting for the answer to that frame";
  world.Unplug(vexoId);
  world.Sleep(codes::kPacketPauseMs);

  EXPECT_FALSE(D().TiloProgramThread.Running()) << "the read ended at once, not at its time-out";
  EXPECT_EQ(D().TiloProgramThreadResults, codes::kRunFailed);
  const auto diagnostics = Diagnostics();
  ASSERT_GE(diagnostics.size(), 3U);
  EXPECT_EQ(diagnostics[diagnostics.size() - 2], c.message);
  EXPECT_EQ(diagnostics.back(), "\nUPDATE FAILED\n");
  EXPECT_TRUE(std::none_of(diagnostics.begin(), diagnostics.end(), [](const std::string& line) {
    return line.find("READ ERROR") != std::string::npos;
  }));
  const ProgrammingReport report = device.LastProgrammingReport();
  EXPECT_EQ(report.step, c.step);
  EXPECT_EQ(report.cause, ProgrammingCause::Gone);
  EXPECT_EQ(world.OpenDevices(), 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, ProgrammingGoneWhileWaiting, ::testing::ValuesIn(kGoneWhileWaiting),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProgrammingTest, AProgramCompleteInAGapFailsLikeTheClosingOne) {
  SetImageByte(0x2000, 0, 0x00);
  SetImageByte(0x2034, 0, 0x00);  // a blank position between: program complete is frame 4
  Unit().faults.wrongEchoAtFrame = 4;
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted);
  const auto diagnostics = Diagnostics();
  ASSERT_GE(diagnostics.size(), 2U);
  EXPECT_EQ(diagnostics[diagnostics.size() - 2], "\nPROGRAM COMPLETE WRONG ANSWER");
  EXPECT_EQ(Frames().size(), 4U);
}

}  // namespace
}  // namespace VexoLib::testing
