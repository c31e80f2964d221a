// A run that does not end: the blocking caller gives up after 600 s, and the device object's
// destruction ends a non-blocking run. An abandoned run stores nothing more and ends by itself.
#include "ProgrammingFixture.h"

namespace VexoLib::testing {
namespace {

struct Stuck {
  const char* name;
  void (*setUp)(emulator::VexoBridge&);
};
void PrintTo(const Stuck& c, std::ostream* os) { *os << c.name; }


const Stuck kStuck[] = {
    // The first write never completes: the run waits inside a synchronous write.
    {"WriteNeverCompletes", [](emulator::VexoBridge& v) { v.transport.writesNeverComplete = true; }},
    // Every answer takes 7 s: the run would need well over an hour, waiting on reads and pauses.
    {"SlowUnit", [](emulator::VexoBridge& v) { v.transport.answerLatencyMs = 7000; }},
};

class Abandonment : public ProgrammingTest, public ::testing::WithParamInterface<Stuck> {};

TEST_P(Abandonment, TheBlockingCallerGivesUpAfter600Seconds) {
  LoadFirmware();
  GetParam().setUp(*vexo);
  const auto start = world.NowMs();
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted);
  EXPECT_EQ(world.NowMs() - start, 600000U);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunAbandoned);
  EXPECT_EQ(D().programmingProgress, -1);
  const auto framesThen = Frames().size();

  // The run ends by itself, promptly, without another frame and without touching a member.
  world.Sleep(100000);
  EXPECT_FALSE(D().TiloProgramThread.Running());
  EXPECT_EQ(Frames().size(), framesThen);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunAbandoned);
  EXPECT_EQ(D().applicationState, kStateProgramming);
  EXPECT_EQ(D().programmingProgress, -1);
  EXPECT_EQ(world.OpenDevices(), 0) << "its transfers were cancelled and its handles closed";
  const auto diagnostics = Diagnostics();
  EXPECT_EQ(diagnostics.front(), "\nUPDATE STARTED\n");
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), "\nUPDATE FAILED\n"), 0)
      << "an abandoned run has no ending of its own";
}

INSTANTIATE_TEST_SUITE_P(Stuck, Abandonment, ::testing::ValuesIn(kStuck),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProgrammingTest, DestroyingTheDeviceObjectEndsARunUnderWay) {
  LoadFirmware();
  auto other = std::make_unique<VexoDevice>();
  // A second object, so that the fixture's own stays; its run is in the middle of the walk.
  ASSERT_TRUE(other->Init(kVexoDeviceId, nullptr));
  ASSERT_TRUE(other->OpenTiloHEXFile(HexCode::Lines));
  ASSERT_EQ(other->TiloProgram(false), kStarted);
  world.Sleep(20000);
  const auto start = world.NowMs();
  other.reset();
  EXPECT_LT(world.NowMs() - start, 1000U) << "no pause or answer wait is sat out";
  const auto framesThen = Frames().size();
  world.Sleep(60000);
  EXPECT_EQ(Frames().size(), framesThen);
  EXPECT_EQ(world.OpenDevices(), 0);
  EXPECT_EQ(Diagnostics().back(), "\nERASE COMPLETED\n") << "no ending of its own";
}

}  // namespace
}  // namespace VexoLib::testing
