// The target-information exchange: its request, its answer, its codes and its time-outs.
#include <thread>

#include "Codes.h"
#include "Platform.h"
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

class TargetQuery : public SimTest {
 protected:
  void SetUp() override { vexoId = world.PlugVexo(vexo); }

  // Finds the device and runs the query alone.
  bool Query() {
    auto& d = Fields(device);
    d.device_id = kVexoDeviceId;
    d.RunMode = -1;
    EXPECT_NE(CheckIfPresentAndGetUSBDevicePath(d), 0);
    return GetTargetInfo(d);
  }
  std::int32_t LastError() { return Fields(device).DevLastErr; }

  VexoDevice device;
  sim::World::InterfaceId vexoId = 0;
};

TEST_F(TargetQuery, SendsTheRequestAndReadsVersionAndRunMode) {
  vexo->settings.version = {2, 0, 10, 7};
  vexo->settings.runMode = 255;
  EXPECT_TRUE(Query());
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(device.FirmwareVersion(), "2.0.10.7");
  EXPECT_EQ(Fields(device).RunMode, 255);
  ASSERT_EQ(vexo->Received().size(), 1U);
  emulator::Report request{};
  request[1] = 0xCC;
  std::fill(request.begin() + 2, request.end(), std::uint8_t{0xFF});
  EXPECT_EQ(vexo->Received()[0], request);
}

TEST_F(TargetQuery, AnotherAnswerCodeIsNoErrorAndChangesNothing) {
  vexo->settings.answerCode = 0x99;
  Fields(device).fw_version = "1.2.3.4";
  EXPECT_TRUE(Query());
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(device.FirmwareVersion(), "1.2.3.4");
  EXPECT_EQ(Fields(device).RunMode, -1);
}

struct Failure {
  const char* name;
  void (*setUp)(emulator::VexoBridge&);
  std::int32_t lastError;
  std::uint64_t elapsedMs;  // on the simulated clock
};
// The test's name in ctest's list: the case's own name.
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class TargetQueryFailure : public TargetQuery, public ::testing::WithParamInterface<Failure> {};

TEST_P(TargetQueryFailure, GivesItsCodeAndReleasesEverything) {
  const auto& f = GetParam();
  f.setUp(*vexo);
  Fields(device).fw_version = "kept";
  const auto start = world.NowMs();
  EXPECT_FALSE(Query());
  EXPECT_EQ(LastError(), f.lastError);
  EXPECT_EQ(world.NowMs() - start, f.elapsedMs);
  EXPECT_EQ(device.FirmwareVersion(), "kept");
  EXPECT_EQ(Fields(device).RunMode, -1);
  // A transfer abandoned at its time-out was cancelled before its buffer and event went.
  EXPECT_EQ(world.OpenDevices(), 0);
}

const Failure kFailures[] = {
    {"NeverAnswers", [](emulator::VexoBridge& v) { v.settings.silent = true; }, 1, 10000},
    {"WriteNeverCompletes", [](emulator::VexoBridge& v) { v.transport.writesNeverComplete = true; },
     1, 10000},
    {"AnswersTooLate", [](emulator::VexoBridge& v) { v.transport.answerLatencyMs = 10001; }, 1,
     10000},
    {"CannotOpenForWriting", [](emulator::VexoBridge& v) { v.transport.refuseOpenForWriting = true; },
     2, 0},
    {"CannotOpenForReading", [](emulator::VexoBridge& v) { v.transport.refuseOpenForReading = true; },
     2, 0},
    {"WriteFailsAtOnce", [](emulator::VexoBridge& v) { v.transport.writeError = 31; }, 3, 0},
    {"ReadFailsAtOnce", [](emulator::VexoBridge& v) { v.transport.readError = 31; }, 4, 0},
};

INSTANTIATE_TEST_SUITE_P(Failures, TargetQueryFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

// The bridge taken off the bus while a transfer of the query is under way: the transfer ends
// without its report, which is no time-out. An ended write lets the query go on to its read,
// which then fails at once; an ended read leaves the answer as it was, no target information.
struct GoneDuring {
  const char* name;
  void (*setUp)(emulator::VexoBridge&);  // keeps that transfer under way
  std::int32_t lastError;
};
void PrintTo(const GoneDuring& c, std::ostream* os) { *os << c.name; }

class TargetQueryGone : public TargetQuery, public ::testing::WithParamInterface<GoneDuring> {};

TEST_P(TargetQueryGone, EndsByWhatFollowsTheEndedTransfer) {
  const auto& c = GetParam();
  constexpr std::uint32_t kUnplugAtMs = 50;
  c.setUp(*vexo);
  Fields(device).fw_version = "kept";
  const auto start = world.NowMs();
  std::thread unplugging = platform::StartThread([&] {
    platform::SleepMs(kUnplugAtMs);
    world.Unplug(vexoId);
  });
  const bool answered = Query();
  unplugging.join();
  EXPECT_EQ(answered, c.lastError == codes::kNoError);
  EXPECT_EQ(LastError(), c.lastError);
  EXPECT_EQ(world.NowMs() - start, kUnplugAtMs) << "ended when the bridge went, not at a time-out";
  EXPECT_EQ(device.FirmwareVersion(), "kept");
  EXPECT_EQ(Fields(device).RunMode, -1);
  EXPECT_EQ(world.OpenDevices(), 0);
}

const GoneDuring kGoneDuring[] = {
    {"TheWrite", [](emulator::VexoBridge& v) { v.transport.writeLatencyMs = 1000; },
     codes::kQueryReadFailed},
    {"TheRead", [](emulator::VexoBridge& v) { v.settings.silent = true; }, codes::kNoError},
};

INSTANTIATE_TEST_SUITE_P(Transfers, TargetQueryGone, ::testing::ValuesIn(kGoneDuring),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TargetQuery, AnAnswerJustInTimeCounts) {
  vexo->transport.answerLatencyMs = 9999;
  vexo->transport.writeLatencyMs = 9999;
  EXPECT_TRUE(Query());
  EXPECT_EQ(Fields(device).RunMode, 0);
}

}  // namespace
}  // namespace VexoLib::testing
