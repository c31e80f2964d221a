// The Linux backend's events (futex words) on the real clock: a Set is never lost, whether it
// comes before the wait, while a thread sleeps or as its deadline runs out, and an automatic
// event releases one waiter per Set. The waits that run out here take a few real milliseconds.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform.h"

namespace {

using VexoLib::platform::Event;
using VexoLib::platform::kForever;

TEST(FutexEvent, KeepsTheContractOfEachReset) {
  Event automatic(Event::Reset::Automatic);
  EXPECT_FALSE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(5)) << "nobody set it";
  automatic.Set();
  automatic.Set();
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0)) << "taken by the wait that saw it, however often it was set";
  automatic.Set();
  automatic.Clear();
  EXPECT_FALSE(automatic.Wait(0));

  Event manual(Event::Reset::Manual);
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(kForever));
  EXPECT_TRUE(manual.Wait(5));
  manual.Clear();
  EXPECT_FALSE(manual.Wait(5));
}

// Two threads hand a turn back and forth many times, each Set while the other is asleep, about
// to sleep, or not yet waiting: a lost wake-up would hang the exchange (ctest's time-out).
TEST(FutexEvent, NoSetIsLostBetweenTwoThreads) {
  Event ping(Event::Reset::Automatic);
  Event pong(Event::Reset::Automatic);
  constexpr int kTurns = 20000;
  std::thread other([&] {
    for (int i = 0; i < kTurns; ++i) {
      ASSERT_TRUE(ping.Wait(kForever));
      pong.Set();
    }
  });
  for (int i = 0; i < kTurns; ++i) {
    ping.Set();
    ASSERT_TRUE(pong.Wait(kForever));
  }
  other.join();
  EXPECT_FALSE(ping.Wait(0));
  EXPECT_FALSE(pong.Wait(0));
}

// Several threads on one automatic event with time-outs, as the library's pauses and workers
// wait: every Set releases exactly one of them, none is released without one.
TEST(FutexEvent, AnAutomaticEventReleasesOneWaiterPerSet) {
  Event event(Event::Reset::Automatic);
  Event done(Event::Reset::Manual);
  Event tookOne(Event::Reset::Automatic);
  constexpr int kWaiters = 4;
  constexpr int kSets = 2000;
  std::atomic<int> taken{0};
  std::vector<std::thread> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    waiters.emplace_back([&] {
      while (!done.Wait(0)) {
        if (event.Wait(1)) {
          taken.fetch_add(1);
          tookOne.Set();
        }
      }
      while (event.Wait(0)) taken.fetch_add(1);
    });
  }
  for (int i = 0; i < kSets; ++i) {
    event.Set();
    // The next Set only once this one is taken: none may merge with it.
    ASSERT_TRUE(tookOne.Wait(kForever));
  }
  done.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(taken.load(), kSets);
  EXPECT_FALSE(event.Wait(0));
}

// A manual event releases every thread asleep on it at once.
TEST(FutexEvent, AManualEventReleasesEveryWaiter) {
  Event gate(Event::Reset::Manual);
  std::atomic<int> through{0};
  std::vector<std::thread> waiters;
  for (int w = 0; w < 4; ++w) {
    waiters.emplace_back([&] {
      if (gate.Wait(kForever)) through.fetch_add(1);
    });
  }
  gate.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(through.load(), 4);
}

}  // namespace
