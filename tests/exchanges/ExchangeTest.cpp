// WriteRequest and ReadRequest: their start codes, their threads' outcomes and time-outs,
// abandonment, and what goes out and comes back.
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

using Report = emulator::Report;

class Exchange : public SimTest {
 protected:
  // Attached in run mode 0, past the worker's first pass: the next one comes at 200 ms, so a
  // result stays unsettled for the checks that follow an exchange.
  void SetUp() override {
    bridge = world.PlugVexo(vexo);
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
    world.Sleep(1);
  }

  std::int32_t Start(bool write, bool blocking) {
    return write ? device.WriteRequest(blocking) : device.ReadRequest(blocking);
  }
  std::uint8_t Result(bool write) {
    return write ? Fields(device).WriteRequestThreadResults : Fields(device).ReadRequestThreadResults;
  }
  // The message, as its report on the wire.
  static Report ReportOf(const std::vector<std::uint8_t>& message) {
    Report r{};
    std::copy_n(message.begin(), std::min<std::size_t>(message.size(), 64), r.begin() + 1);
    return r;
  }
  std::vector<std::uint8_t> Rd() const { return *device.RD_PACKET(); }

  VexoDevice device;
  sim::World::InterfaceId bridge = 0;
};

TEST_F(Exchange, IsRefusedWhileTheRunModeIsNot0) {
  auto& d = Fields(device);
  for (const std::int32_t mode : {-1, 5}) {
    for (const bool write : {true, false}) {
      d.RunMode = mode;
      d.applicationState = 77;
      d.WriteRequestThreadResults = 88;
      d.ReadRequestThreadResults = 99;
      EXPECT_EQ(Start(write, true), 1);
      EXPECT_EQ(d.applicationState, 77);
      EXPECT_EQ(d.WriteRequestThreadResults, 88);
      EXPECT_EQ(d.ReadRequestThreadResults, 99);
    }
  }
  EXPECT_EQ(vexo->Received().size(), 1U) << "only Init's query went out";
}

TEST_F(Exchange, ASecondStartWhileTheThreadRunsGivesMinus2AfterItsStores) {
  vexo->transport.writesNeverComplete = true;
  auto& d = Fields(device);
  for (const bool write : {true, false}) {
    ASSERT_EQ(Start(write, false), 0) << "a non-blocking start returns at once";
    EXPECT_EQ(Result(write), 0);
    EXPECT_TRUE(device.IsBusy());
    d.applicationState = 77;
    (write ? d.WriteRequestThreadResults : d.ReadRequestThreadResults) = 88;
    EXPECT_EQ(Start(write, false), -2);
    EXPECT_EQ(d.applicationState, write ? 0 : 1);
    EXPECT_EQ(Result(write), 0);
  }
  // A read may start while a write runs, and the reverse: each kind tests only its own.
  world.Sleep(10001);  // the write's wait ends at 10001 ms
  EXPECT_EQ(d.WriteRequestThreadResults, kWriteFailed) << "the running write stored its own time-out";
  world.Sleep(50000);
  EXPECT_EQ(d.ReadRequestThreadResults, kRequestNotSent) << "the request write of the read timed out";
  EXPECT_FALSE(device.IsBusy());
  EXPECT_EQ(world.OpenDevices(), 0);
}

TEST_F(Exchange, ABlockingWriteSendsTheFirst64BytesAndEndsWith1) {
  auto wr = device.WR_PACKET();
  for (std::size_t i = 0; i < wr->size(); ++i) (*wr)[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(device.WriteRequest(true), kStarted);
  EXPECT_EQ(Result(true), 1);
  EXPECT_EQ(Fields(device).applicationState, kStateWrite);
  ASSERT_EQ(vexo->Received().size(), 2U);
  EXPECT_EQ(vexo->Received()[1], ReportOf(*wr)) << "element 64 is never sent";
  EXPECT_FALSE(device.IsBusy());
}

TEST_F(Exchange, ABlockingReadFillsRdPacketWithTheAnswer) {
  auto wr = device.WR_PACKET();
  std::fill(wr->begin(), wr->end(), std::uint8_t{0xFF});
  (*wr)[0] = 0xCC;
  EXPECT_EQ(device.ReadRequest(true), kStarted);
  EXPECT_EQ(Result(false), 1);
  const auto rd = Rd();
  EXPECT_EQ(rd[0], 0xCC);
  EXPECT_EQ(rd[1], 0x00) << "the answer, not the request";
  EXPECT_EQ(rd[7], 0) << "run mode 0";
  EXPECT_EQ(rd[64], 0) << "element 64 is never written";
  EXPECT_EQ(vexo->Received().back(), ReportOf(*wr));
}

// An exchange that cannot happen ends at once with the failure code of the step it stopped
// at, and RD_PACKET keeps what it had: a failure never looks like a completed exchange.
struct FailedAtOnce {
  const char* name;
  bool write;
  void (*fault)(emulator::VexoBridge&);
  std::uint8_t result;
  bool requestSent;
};
// The test's name in ctest's list: the case's own name.
void PrintTo(const FailedAtOnce& c, std::ostream* os) { *os << c.name; }

class FailsAtOnce : public Exchange, public ::testing::WithParamInterface<FailedAtOnce> {};

TEST_P(FailsAtOnce, EndsWithAFailureCodeAndLeavesRdPacketAlone) {
  const auto& f = GetParam();
  f.fault(*vexo);
  std::fill(device.RD_PACKET()->begin(), device.RD_PACKET()->end(), std::uint8_t{0x5A});
  auto wr = device.WR_PACKET();
  for (std::size_t i = 0; i < 64; ++i) (*wr)[i] = static_cast<std::uint8_t>(0x80 + i);
  const auto start = world.NowMs();
  EXPECT_EQ(Start(f.write, true), 0) << "the thread ended within the wait";
  EXPECT_EQ(world.NowMs(), start) << "at once";
  EXPECT_EQ(Result(f.write), f.result);
  EXPECT_EQ(vexo->Received().size(), f.requestSent ? 2U : 1U);
  EXPECT_EQ(Rd(), std::vector<std::uint8_t>(65, 0x5A));
  world.Sleep(400);
  EXPECT_FALSE(Fields(device).read_request_available) << "nothing to announce";
  EXPECT_EQ(world.OpenDevices(), 0);
}

const FailedAtOnce kFailedAtOnce[] = {
    {"WriteFails", true, [](emulator::VexoBridge& v) { v.transport.writeError = 31; }, 2, false},
    {"WriteCannotOpen", true, [](emulator::VexoBridge& v) { v.transport.refuseOpenForWriting = true; },
     2, false},
    {"ReadsRequestFails", false, [](emulator::VexoBridge& v) { v.transport.writeError = 31; }, 3,
     false},
    {"ReadCannotOpenForWriting", false,
     [](emulator::VexoBridge& v) { v.transport.refuseOpenForWriting = true; }, 3, false},
    {"ReadCannotOpenForReading", false,
     [](emulator::VexoBridge& v) { v.transport.refuseOpenForReading = true; }, 3, false},
    {"ReadsAnswerFails", false, [](emulator::VexoBridge& v) { v.transport.readError = 31; }, 2,
     true},
};
INSTANTIATE_TEST_SUITE_P(Exchanges, FailsAtOnce, ::testing::ValuesIn(kFailedAtOnce),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Exchange, ToAnUnpluggedBridgeNothingGoesOutAndNothingComesBack) {
  world.Unplug(bridge);  // no device-change message has told the object yet
  std::fill(device.RD_PACKET()->begin(), device.RD_PACKET()->end(), std::uint8_t{0x5A});
  EXPECT_EQ(device.WriteRequest(true), kStarted);
  EXPECT_EQ(Result(true), 2);
  EXPECT_EQ(device.ReadRequest(true), kStarted);
  EXPECT_EQ(Result(false), 3);
  EXPECT_EQ(Rd(), std::vector<std::uint8_t>(65, 0x5A));
  EXPECT_EQ(vexo->Received().size(), 1U);
}

struct Abandonment {
  const char* name;
  bool write;
  void (*fault)(emulator::VexoBridge&);
  std::uint64_t waitMs;
  std::uint8_t abandoned;
};
// The test's name in ctest's list: the case's own name.
void PrintTo(const Abandonment& c, std::ostream* os) { *os << c.name; }

class Abandoned : public Exchange, public ::testing::WithParamInterface<Abandonment> {};

TEST_P(Abandoned, AfterItsWaitTheThreadIsCancelledAndChangesNothingMore) {
  const auto& a = GetParam();
  a.fault(*vexo);
  auto& d = Fields(device);
  std::fill(device.RD_PACKET()->begin(), device.RD_PACKET()->end(), std::uint8_t{0x5A});
  const auto start = world.NowMs();
  EXPECT_EQ(Start(a.write, true), -1);
  EXPECT_EQ(world.NowMs() - start, a.waitMs);
  EXPECT_EQ(Result(a.write), a.abandoned);
  EXPECT_EQ(world.OpenDevices(), 0) << "its transfer was cancelled and its handles closed";
  EXPECT_FALSE(device.IsBusy());

  // Once the worker has settled the code, a thread that went on would store its own.
  world.Sleep(200);
  EXPECT_EQ(Result(a.write), 255);
  world.Sleep(2 * 60000);
  EXPECT_EQ(Result(a.write), 255);
  EXPECT_EQ(Rd(), std::vector<std::uint8_t>(65, 0x5A));
  EXPECT_EQ(d.applicationState, kStateIdle);
}

const Abandonment kAbandonments[] = {
    {"WriteNeverCompletes", true, [](emulator::VexoBridge& v) { v.transport.writesNeverComplete = true; },
     10000, 3},
    {"RequestNeverGoesOut", false,
     [](emulator::VexoBridge& v) { v.transport.writesNeverComplete = true; }, 60000, 4},
    {"AnswerNeverComes", false, [](emulator::VexoBridge& v) { v.settings.silent = true; }, 60000, 4},
};
INSTANTIATE_TEST_SUITE_P(Exchanges, Abandoned, ::testing::ValuesIn(kAbandonments),
                         [](const auto& p) { return std::string(p.param.name); });

// The starter's deadline is fixed before its thread starts, and the thread's own waits end
// after it: however late the starter runs, an unanswered exchange is abandoned, never reported
// as ended by the thread's own time-out.
TEST_F(Exchange, ABlockingStartAbandonsALateExchangeHoweverLateItRuns) {
  for (const std::uint32_t held : {0U, 1U, 5000U}) {
    for (const bool write : {true, false}) {
      SCOPED_TRACE(std::string(write ? "write" : "read") + ", starter held " + std::to_string(held));
      vexo->transport = {};
      vexo->settings.silent = !write;
      vexo->transport.writesNeverComplete = write;
      world.HoldThreadStarters(held);
      const auto start = world.NowMs();
      EXPECT_EQ(Start(write, true), -1);
      EXPECT_EQ(Result(write), write ? 3 : 4);
      EXPECT_LT(world.NowMs() - start, (write ? 10000U : 60000U) + 1000U);
      world.HoldThreadStarters(0);
      world.Sleep(2 * 60000);
      EXPECT_EQ(Result(write), 255) << "settled; the abandoned thread stored nothing";
    }
  }
}

TEST_F(Exchange, AnAnswerLaterThanTheThreadsWaitEndsWith2) {
  vexo->transport.answerLatencyMs = 60001;
  ASSERT_EQ(device.ReadRequest(false), kStarted);
  EXPECT_TRUE(device.IsBusy());
  world.Sleep(60001);
  EXPECT_EQ(Result(false), 2);
  EXPECT_EQ(Rd(), std::vector<std::uint8_t>(65, 0));
}

TEST_F(Exchange, AShortWrPacketIsReadNoFurtherThanItsEnd) {
  // Under AddressSanitizer a read past the array's end stops the test.
  auto shortArray = std::make_shared<std::vector<std::uint8_t>>(10, 0xAB);
  device.WR_PACKET(shortArray);
  EXPECT_EQ(device.WriteRequest(true), kStarted);
  Report expected{};
  std::fill_n(expected.begin() + 1, 10, std::uint8_t{0xAB});
  EXPECT_EQ(vexo->Received().back(), expected) << "the missing bytes go out as 0";

  device.WR_PACKET(std::make_shared<std::vector<std::uint8_t>>());
  EXPECT_EQ(device.ReadRequest(true), kStarted);
  EXPECT_EQ(vexo->Received().back(), Report{});
}

TEST_F(Exchange, TheHostsArrayIsReadWhenTheRequestStarts) {
  vexo->transport.writeLatencyMs = 50;
  auto wr = device.WR_PACKET();
  (*wr)[0] = 0x11;
  ASSERT_EQ(device.ReadRequest(false), kStarted);
  (*wr)[0] = 0x22;  // the host goes on with its array while the thread runs
  world.Sleep(100);
  EXPECT_EQ(Result(false), 1);
  EXPECT_EQ(vexo->Received().back()[1], 0x11);
  EXPECT_EQ(Rd()[0], 0x11) << "the echo of what was sent";
}

TEST_F(Exchange, DestroyingTheDeviceAbandonsWhatStillRuns) {
  {
    VexoDevice other;
    ASSERT_TRUE(other.Init(kVexoDeviceId, nullptr));
    vexo->settings.silent = true;
    ASSERT_EQ(other.ReadRequest(false), kStarted);
    world.Sleep(1);  // the read thread waits for its answer before the bridge changes
    vexo->transport.writesNeverComplete = true;
    ASSERT_EQ(other.WriteRequest(false), kStarted);
    world.Sleep(1000);
    EXPECT_TRUE(other.IsBusy());
  }
  EXPECT_LT(world.NowMs(), 2000U) << "no thread waited out its time-out";
  EXPECT_EQ(world.OpenDevices(), 0);
}

}  // namespace
}  // namespace VexoLib::testing
