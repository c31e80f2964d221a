// The settling step, as one table, and the supervision loop that runs it.
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

// Checks how a finished request is settled: its result field and the application state go to 255
// and its thread slot is emptied. The table test fills a device's fields by hand and calls
// ApplicationProcess once, without Init or a worker. The supervision test lets the worker that
// Init starts take the step on the simulated clock, and so checks when it happens.
enum class Settles { Nothing, Write, Read, Program };

// The state chooses the one result that counts: 0 the write, 1 the read, 2 the program. With state
// 1, a write result of 1 stays as it is.
struct Row {
  std::uint8_t applicationState;
  std::uint8_t write, read, program;  // the three result fields before the step
  Settles settles;
  bool readAvailable;
};

// The fields are widened to int because a stream would print a std::uint8_t as a character.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "state " << int{r.applicationState} << ", results " << int{r.write} << "/"
      << int{r.read} << "/" << int{r.program};
}

class Settling : public SimTest, public ::testing::WithParamInterface<Row> {};

TEST_P(Settling, FollowsTheTable) {
  const Row& row = GetParam();
  VexoDevice device;
  auto& d = Fields(device);
  // One thread with an empty body fills all three slots, so an emptied slot can only be the step's
  // doing.
  auto ended = std::make_shared<Thread>([] {});
  d.WriteRequestThread.Set(ended, nullptr);
  d.ReadRequestThread.Set(ended, nullptr);
  d.TiloProgramThread.Set(ended, nullptr);
  d.applicationState = row.applicationState;
  d.WriteRequestThreadResults = row.write;
  d.ReadRequestThreadResults = row.read;
  d.TiloProgramThreadResults = row.program;

  ApplicationProcess(d);

  const bool settled = row.settles != Settles::Nothing;
  EXPECT_EQ(d.applicationState, settled ? 255 : row.applicationState);
  EXPECT_EQ(d.WriteRequestThreadResults, row.settles == Settles::Write ? 255 : row.write);
  EXPECT_EQ(d.ReadRequestThreadResults, row.settles == Settles::Read ? 255 : row.read);
  EXPECT_EQ(d.TiloProgramThreadResults, row.settles == Settles::Program ? 255 : row.program);
  EXPECT_EQ(d.WriteRequestThread.Get() == nullptr, row.settles == Settles::Write);
  EXPECT_EQ(d.ReadRequestThread.Get() == nullptr, row.settles == Settles::Read);
  // For state 2 with result 255 the field looks the same before and after; the emptied slot and
  // the state tell that the step settled it.
  EXPECT_EQ(d.TiloProgramThread.Get() == nullptr, row.settles == Settles::Program);
  // Set by read result 1 alone; results 2, 3 and 4 settle the read without making one available.
  EXPECT_EQ(d.read_request_available, row.readAvailable);
}

// Each row sets the field under test and leaves the other two at values that would settle.
const Row kTable[] = {
    // a fresh object: state 0 with result 0
    {0, 0, 1, 1, Settles::Nothing, false},
    {0, 1, 0, 0, Settles::Write, false},
    {0, 2, 0, 0, Settles::Write, false},
    {0, 3, 0, 0, Settles::Write, false},
    {0, 255, 1, 1, Settles::Nothing, false},
    {0, 4, 1, 1, Settles::Nothing, false},
    {1, 1, 1, 1, Settles::Read, true},
    {1, 1, 2, 1, Settles::Read, false},
    {1, 1, 3, 1, Settles::Read, false},
    {1, 1, 4, 1, Settles::Read, false},
    {1, 1, 0, 1, Settles::Nothing, false},
    {1, 1, 255, 1, Settles::Nothing, false},
    {1, 1, 5, 1, Settles::Nothing, false},
    {2, 1, 1, 0, Settles::Nothing, false},
    {2, 1, 1, 5, Settles::Nothing, false},
    {2, 1, 1, 6, Settles::Nothing, false},
    {2, 1, 1, 1, Settles::Program, false},
    {2, 1, 1, 2, Settles::Program, false},
    {2, 1, 1, 7, Settles::Program, false},
    {2, 1, 1, 255, Settles::Program, false},
    {2, 1, 1, 3, Settles::Program, false},
    {255, 1, 1, 1, Settles::Nothing, false},
    {3, 1, 1, 1, Settles::Nothing, false},
};
// Without a name generator the tests are numbered by row from 0, so a row put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, Settling, ::testing::ValuesIn(kTable));

using Supervision = SimTest;

TEST_F(Supervision, SettlesEvery200MsOnlyWhileTheRunModeIs0) {
  world.PlugVexo(vexo);
  VexoDevice device;
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  auto& d = Fields(device);
  world.Sleep(1);  // past the worker's first pass
  d.RunMode = -1;
  d.applicationState = 0;
  d.WriteRequestThreadResults = 1;
  // From 1 to 1001 ms: the passes at 200, 400, 600, 800 and 1000 all meet run mode -1.
  world.Sleep(1000);
  EXPECT_EQ(d.WriteRequestThreadResults, kWriteEnded) << "left unsettled while no device runs";
  d.RunMode = 0;
  // Ends at 1199 ms, just short of the next pass; the 2 ms below cross it.
  world.Sleep(198);
  EXPECT_EQ(d.WriteRequestThreadResults, kWriteEnded) << "the next pass comes at 1200 ms";
  world.Sleep(2);
  EXPECT_EQ(d.WriteRequestThreadResults, kSettled);
  EXPECT_EQ(d.applicationState, kStateIdle);
}

}  // namespace
}  // namespace VexoLib::testing
