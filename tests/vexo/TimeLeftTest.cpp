// The estimate of a run's time left: the run's own pauses and exchanges, blank stretches that
// cost nothing, and the measured pace once there is one.
#include <gtest/gtest.h>

#include "flash/TimeLeft.h"

namespace Vexo {
namespace {

using std::chrono::milliseconds;

std::vector<bool> Walk(std::size_t packets, std::size_t positions = 2836) {
  std::vector<bool> at(positions, false);
  for (std::size_t i = 0; i < packets; ++i) at[i] = true;
  return at;
}

TEST(TimeLeft, TheWholeRunIsItsPausesAndExchanges) {
  // The test image: 725 packets from the region's start, then the closing program complete.
  EXPECT_EQ(TimeLeft(Walk(725)).Total(), milliseconds(10004 + 726 * 52));
  EXPECT_EQ(TimeLeft(Walk(0)).Total(), milliseconds(10004 + 52));
  // Packets after blank positions each bring a program complete in front.
  std::vector<bool> gaps(100, false);
  gaps[3] = gaps[4] = gaps[50] = gaps[99] = true;
  EXPECT_EQ(TimeLeft(gaps).Total(), milliseconds(10004 + (4 + 3 + 1) * 52));
}

TEST(TimeLeft, ThePausesCountDownFirst) {
  const TimeLeft t(Walk(725));
  EXPECT_EQ(t.At(0, milliseconds(0)), t.Total());
  EXPECT_EQ(t.At(0, milliseconds(4000)), t.Total() - milliseconds(4000));
  EXPECT_EQ(t.At(0, milliseconds(20000)), milliseconds(726 * 52)) << "late, but none done yet";
}

TEST(TimeLeft, BlankStretchesCostNothing) {
  const TimeLeft t(Walk(725));
  // Past the last packet's position (25.6 %) only the program complete is left.
  EXPECT_EQ(t.At(26, milliseconds(47000)), milliseconds(47000 - 10004) / 725);
  EXPECT_EQ(t.At(100, milliseconds(0)), milliseconds(10004 + 52));
}

TEST(TimeLeft, TheMeasuredPaceReplacesTheNominalOne) {
  const TimeLeft t(Walk(2836));
  // 10 % walked: 283 exchanges done; at twice the nominal pace, twice the nominal time left.
  const milliseconds slow(10004 + 283 * 104);
  EXPECT_EQ(t.At(10, slow), milliseconds((2837 - 283) * 104));
  // Too few exchanges to measure: the nominal pace.
  EXPECT_EQ(t.At(0, milliseconds(10004 + 500)), milliseconds(2837 * 52));
}

}  // namespace
}  // namespace Vexo
