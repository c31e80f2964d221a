// What a run takes and where it stands: its pauses and exchanges, blank stretches that cost
// nothing, a per-cent that moves with the run's time through the pauses too, and the measured
// pace once there is one.
#include <gtest/gtest.h>

#include "flash/RunSchedule.h"

namespace Vexo {
namespace {

using std::chrono::milliseconds;

std::vector<bool> Walk(std::size_t packets, std::size_t positions = 2836) {
  std::vector<bool> at(positions, false);
  for (std::size_t i = 0; i < packets; ++i) at[i] = true;
  return at;
}

RunPosition At(int phase, std::uint32_t packets, milliseconds inPhase, milliseconds programming = milliseconds(0)) {
  return {phase, inPhase, packets, programming};
}

TEST(RunSchedule, TheWholeRunIsItsPausesAndExchanges) {
  // The test image: 725 packets from the region's start, then the closing program complete.
  EXPECT_EQ(RunSchedule(Walk(725)).Total(), milliseconds(10004 + 726 * 52));
  EXPECT_EQ(RunSchedule(Walk(725)).Packets(), 725U);
  EXPECT_EQ(RunSchedule(Walk(0)).Total(), milliseconds(10004 + 52));
  // Packets after blank positions each bring a program complete in front.
  std::vector<bool> gaps(100, false);
  gaps[3] = gaps[4] = gaps[50] = gaps[99] = true;
  EXPECT_EQ(RunSchedule(gaps).Total(), milliseconds(10004 + (4 + 3 + 1) * 52));
}

// Per phase and time: the per-cent moves evenly with the run's time, and what is left with it.
TEST(RunSchedule, ThePerCentMovesWithTheRunsTimeThroughItsPauses) {
  const RunSchedule s(Walk(725));
  const milliseconds total = s.Total();  // 47756 ms
  struct Row {
    RunPosition at;
    int percent;
    milliseconds left;
  };
  for (const Row& r : std::vector<Row>{
           {At(0, 0, milliseconds(0)), 0, total},
           {At(1, 0, milliseconds(2501)), 5, total - milliseconds(2501)},
           {At(1, 0, milliseconds(9000)), 10, total - milliseconds(5002)},  // a slow answer
           {At(2, 0, milliseconds(0)), 10, total - milliseconds(5002)},
           {At(3, 0, milliseconds(2500)), 15, total - milliseconds(5002 + 2 + 2500)},
           {At(4, 0, milliseconds(0)), 20, milliseconds(726 * 52)},
           {At(4, 363, milliseconds(0), milliseconds(363 * 52)), 60, milliseconds(363 * 52)},
           {At(5, 725, milliseconds(10), milliseconds(725 * 52)), 99, milliseconds(42)},
       }) {
    const RunEstimate e = s.At(r.at);
    EXPECT_EQ(e.percent, r.percent) << "phase " << r.at.phase << " at " << r.at.inPhase.count();
    EXPECT_EQ(e.left, r.left) << "phase " << r.at.phase << " at " << r.at.inPhase.count();
  }
}

TEST(RunSchedule, TheMeasuredPaceReplacesTheNominalOne) {
  const RunSchedule s(Walk(2836));
  // 283 exchanges done at twice the nominal pace: twice the nominal time left.
  EXPECT_EQ(s.At(At(4, 283, milliseconds(0), milliseconds(283 * 104))).left, milliseconds((2837 - 283) * 104));
  // Too few to measure: the nominal pace.
  EXPECT_EQ(s.At(At(4, 10, milliseconds(0), milliseconds(5000))).left, milliseconds((2837 - 10) * 52));
}

TEST(RunSchedule, BlankStretchesCostNothing) {
  std::vector<bool> gaps(2836, false);
  gaps[0] = gaps[2835] = true;
  const RunSchedule s(gaps);
  // The first packet answered: its program complete, the last packet and the closing are left.
  EXPECT_EQ(s.At(At(4, 1, milliseconds(0), milliseconds(52))).left, milliseconds(3 * 52));
}

}  // namespace
}  // namespace Vexo
