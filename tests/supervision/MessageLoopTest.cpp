// The per-thread message loop: who dispatches what, when, and in which order.
#include <gtest/gtest.h>

#include "WindowedHost.h"
#include "component/Thread.h"

namespace VexoLib::testing {
namespace {

using namespace platform;
using MessageLoop = WindowedHost;

TEST_F(MessageLoop, PostedMessagesWaitForTheOwnersLoopAndComeInOrder) {
  std::vector<WPARAM> seen;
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
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2}));
}

TEST_F(MessageLoop, AWindowThatIsGoneTakesNoMessages) {
  int dispatched = 0;
  HWND handle = nullptr;
  {
    MessageWindow window([&](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
      ++dispatched;
      return std::intptr_t{0};
    });
    handle = window.Handle();
    EXPECT_TRUE(window.Post(kWmApp));
  }
  EXPECT_EQ(PostMessageW(handle, kWmApp, 0, 0), FALSE);
  EXPECT_EQ(PostMessageW(reinterpret_cast<HWND>(std::uintptr_t{0x1234}), kWmApp, 0, 0), FALSE);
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
  const auto timer = SetTimerUM(700, [&] {
    order.emplace_back("tick");
    window.Post(kWmApp);
    PostQuit(7);
  });
  EXPECT_EQ(RunMessageLoop(), 7);
  KillTimerUM(timer);
  EXPECT_EQ(order, (std::vector<std::string>{"message", "tick", "message"}));
  EXPECT_EQ(world.NowMs(), 700U);
}

TEST_F(MessageLoop, TheNextTickIsDueOneIntervalAfterThePreviousEnded) {
  std::vector<std::uint64_t> starts;
  const auto timer = SetTimerUM(100, [&] {
    starts.push_back(world.NowMs());
    world.Sleep(30);  // a tick that takes time, as one running handlers does
  });
  RunFor(400);
  KillTimerUM(timer);
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{100, 230, 360}));
}

TEST_F(MessageLoop, ATimerTicksOnlyWhileItsThreadRunsOrPumpsItsLoop) {
  int ticks = 0;
  const auto timer = SetTimerUM(100, [&] { ++ticks; });
  world.Sleep(1000);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(ticks, 1) << "overdue ticks do not pile up";
  EXPECT_EQ(KillTimerUM(timer), TRUE);
  EXPECT_EQ(KillTimerUM(timer), FALSE);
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
  WindowProc previous;
  previous = SubclassWindowUM(window.Handle(), [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    const LRESULT r = previous(h, m, w, l);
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
