// What a user who asks to stop the update is told about the time left.
#include <gtest/gtest.h>

#include <chrono>

#include "HexCode.h"
#include "flow/RunEstimate.h"

namespace TiloUpdate {
namespace {

using namespace std::chrono_literals;

TEST(RunEstimate, TheEmbeddedImageTakesAsLongAsItsRunDoes) {
  // 725 packets after 10 s of pauses: 46.7 s of frames against the emulated bridge, whose
  // answers come at once; a real bridge's take a little longer.
  const auto expected = ExpectedRunTime(HexCode::Lines);
  EXPECT_GE(expected, 46700ms);
  EXPECT_LE(expected, 49s);
}

TEST(RunEstimate, TheNoticeGivesTheNearestWholeSecondAndAtLeastOne) {
  const struct {
    std::chrono::milliseconds remaining;
    const char* seconds;
  } cases[] = {{38400ms, "38"}, {38500ms, "39"}, {400ms, "1"}, {-3s, "1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(InterruptNotice(c.remaining),
              std::string("The update cannot be interrupted now; it ends in about ") + c.seconds + " s.")
        << c.remaining.count();
  }
}

}  // namespace
}  // namespace TiloUpdate
