// The platform services on the real system: the clock and pauses, events between threads and
// the library's threads.
#include <gtest/gtest.h>

#include <atomic>

#include "Platform.h"

namespace VexoLib::testing {
namespace {

using namespace platform;

TEST(ServicesOnWine, APauseTakesItsTimeOnTheClock) {
  const std::uint64_t before = NowMs();
  SleepMs(30);
  // The tick count moves in steps of up to some 16 ms: 30 ms on it are at least 14.
  EXPECT_GE(NowMs() - before, 14U);
}

TEST(ServicesOnWine, AnEventSetOnAnotherThreadIsSeenAndAnAutomaticOneIsTaken) {
  Event event(Event::Reset::Automatic);
  EXPECT_FALSE(event.Wait(0));
  std::atomic<bool> ran{false};
  std::thread setter = StartThread([&] {
    ran = true;
    event.Set();
  });
  EXPECT_TRUE(event.Wait(kForever));
  setter.join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(event.Wait(10)) << "taken by the wait that saw it";

  Event manual(Event::Reset::Manual);
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));
  manual.Clear();
  EXPECT_FALSE(manual.Wait(0));
}

}  // namespace
}  // namespace VexoLib::testing
