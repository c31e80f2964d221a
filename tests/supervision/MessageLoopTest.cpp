// The per-thread message loop: who dispatches what, when, and in which order.
#include <gtest/gtest.h>

#include "WindowedHost.h"
#include "component/Thread.h"

namespace VexoLib::testing {
namespace {

using MessageLoop = WindowedHost;

TEST_F(MessageLoop, PostedMessagesWaitForTheOwnersLoopAndComeInOrder) {
  std::vector<std::uintptr_t> seen;
  MessageWindow window([&](WindowHandle, std::uint32_t msg, std::uintptr_t w, std::intptr_t) {
    if (msg == kWmApp) seen.push_back(w);
    return std::intptr_t{0};
  });
  EXPECT_TRUE(window.Post(kWmApp, 1));
  {
    // Another thread posts; only the owner's pump dispatches.
    Thread other([&] {
      EXPECT_TRUE(window.Post(kWmApp, 2));
      EXPECT_TRUE(PumpMessages());
    });
  }
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(seen, (std::vector<std::uintptr_t>{1, 2}));
}

TEST_F(MessageLoop, AWindowThatIsGoneTakesNoMessages) {
  int dispatched = 0;
  WindowHandle handle = nullptr;
  {
    MessageWindow window([&](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
      ++dispatched;
      return std::intptr_t{0};
    });
    handle = window.Handle();
    EXPECT_TRUE(window.Post(kWmApp));
  }
  EXPECT_FALSE(platform::PostWindowMessage(handle, kWmApp, 0, 0));
  EXPECT_FALSE(platform::PostWindowMessage(reinterpret_cast<WindowHandle>(std::uintptr_t{0x1234}), kWmApp, 0, 0));
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(dispatched, 0) << "a message queued before the window went is dropped";
}

TEST_F(MessageLoop, QuitComesAfterThePostedMessagesAndEndsTheLoopWithItsCode) {
  std::vector<std::string> order;
  MessageWindow window([&](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    order.emplace_back("message");
    return std::intptr_t{0};
  });
  // A thread posts while the loop waits: the post wakes it.
  Thread poster([&] {
    world.Sleep(500);
    window.Post(kWmApp);
  });
  const auto timer = platform::SetThreadTimer(700, [&] {
    order.emplace_back("tick");
    window.Post(kWmApp);
    PostQuit(7);
  });
  EXPECT_EQ(RunMessageLoop(), 7);
  platform::KillThreadTimer(timer);
  EXPECT_EQ(order, (std::vector<std::string>{"message", "tick", "message"}));
  EXPECT_EQ(world.NowMs(), 700U);
}

TEST_F(MessageLoop, TheNextTickIsDueOneIntervalAfterThePreviousEnded) {
  std::vector<std::uint64_t> starts;
  const auto timer = platform::SetThreadTimer(100, [&] {
    starts.push_back(world.NowMs());
    world.Sleep(30);  // a tick that takes time, as one running handlers does
  });
  RunFor(400);
  platform::KillThreadTimer(timer);
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{100, 230, 360}));
}

// With a tolerance the loop wakes once for ticks that fall due within it: a 100 ms and a 250 ms
// timer with 150 ms tick together every 250 ms; a post wakes the loop, and the ticks due by
// then run with it; the next tick is promised no earlier than it may come.
TEST_F(MessageLoop, ATolerancePutsTicksTogetherAndAWakeRunsTheDueOnes) {
  SetTimerTolerance(150);
  std::vector<std::pair<char, std::uint64_t>> ticks;
  const auto fast = platform::SetThreadTimer(100, [&] { ticks.emplace_back('f', world.NowMs()); });
  const auto slow = platform::SetThreadTimer(250, [&] { ticks.emplace_back('s', world.NowMs()); });
  EXPECT_EQ(MillisecondsUntilNextTick(), 250) << "the fast timer's 100 ms and the tolerance";
  MessageWindow window;
  Thread poster([&] {
    world.Sleep(620);
    window.Post(kWmApp);
  });
  RunFor(800);
  platform::KillThreadTimer(fast);
  platform::KillThreadTimer(slow);
  SetTimerTolerance(0);
  using T = std::vector<std::pair<char, std::uint64_t>>;
  EXPECT_EQ(ticks, (T{{'f', 250}, {'s', 250}, {'f', 500}, {'s', 500}, {'f', 620}, {'f', 870}, {'s', 870}}))
      << "the post at 620 runs the fast tick due at 600; then the loop waits for the fast one's "
         "720 and its tolerance, and runs the slow one's 750 and RunFor's end at 800 with it";
}

TEST_F(MessageLoop, ATimerTicksOnlyWhileItsThreadRunsOrPumpsItsLoop) {
  int ticks = 0;
  const auto timer = platform::SetThreadTimer(100, [&] { ++ticks; });
  world.Sleep(1000);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(ticks, 1) << "overdue ticks do not pile up";
  EXPECT_TRUE(platform::KillThreadTimer(timer));
  EXPECT_FALSE(platform::KillThreadTimer(timer));
  world.Sleep(1000);
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(ticks, 1);
}

TEST_F(MessageLoop, ASubclassSeesEveryMessageAndCallsThePreviousProcedure) {
  std::vector<std::string> calls;
  MessageWindow window([&](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    calls.emplace_back("own");
    return std::intptr_t{5};
  });
  platform::WindowProc previous;
  previous = platform::SubclassWindow(window.Handle(), [&](WindowHandle h, std::uint32_t m,
                                                           std::uintptr_t w, std::intptr_t l) {
    const std::intptr_t r = previous(h, m, w, l);
    calls.push_back("subclass saw " + std::to_string(r));
    return r;
  });
  ASSERT_TRUE(previous);
  window.Post(kWmApp);
  PumpMessages();
  EXPECT_EQ(calls, (std::vector<std::string>{"own", "subclass saw 5"}));
}

}  // namespace
}  // namespace VexoLib::testing
