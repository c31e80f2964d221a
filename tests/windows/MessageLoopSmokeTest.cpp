// The thread's own message loop on the real user32: timer ticks and window messages run on the
// thread that owns them, from its loop.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform.h"

namespace VexoLib::testing {
namespace {

using namespace platform;

constexpr int kGivenUp = -1;

// Ends the calling thread's loop with kGivenUp if the test has not ended it by then, so that a
// timer that never ticks fails the test instead of hanging it.
class LoopGuard {
 public:
  // The timer belongs to the thread that builds the guard, so build it on the thread whose loop it
  // is to end.
  explicit LoopGuard(std::uint32_t ms) : timer_(SetThreadTimer(ms, [] { PostQuit(kGivenUp); })) {}
  // A guard timer left running could post kGivenUp into the loop of a later test on this thread.
  ~LoopGuard() { KillThreadTimer(timer_); }
  // A copy would hold the same timer ID and kill it a second time.
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;

 private:
  TimerId timer_;
};

TEST(ThreadMessageLoop, TheTimerTicksOnItsOwnThreadFromItsLoop) {
  const auto self = std::this_thread::get_id();
  int ticks = 0;
  bool elsewhere = false;
  // Declared before the callback, which captures it by reference to kill its own timer; the ID is
  // stored before the loop below runs the first tick.
  TimerId timer = 0;
  timer = SetThreadTimer(10, [&] {
    elsewhere = elsewhere || std::this_thread::get_id() != self;
    // The third tick ends the loop with 7, which differs from kGivenUp, so the loop's result tells
    // whether the ticks or the guard ended it.
    if (++ticks == 3) {
      KillThreadTimer(timer);
      PostQuit(7);
    }
  });
  ASSERT_NE(timer, 0U);
  const LoopGuard guard(10000);
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(elsewhere);
}

TEST(ThreadMessageLoop, ATimerKilledFromAnotherThreadTicksNoMore) {
  int ticks = 0;
  const TimerId timer = SetThreadTimer(10, [&] { ++ticks; });
  ASSERT_NE(timer, 0U);
  bool killed = false;
  // The join comes before the loop runs, so even a tick already due after 10 ms has had no chance
  // to run, and the count must stay 0.
  std::thread([&] { killed = KillThreadTimer(timer); }).join();
  EXPECT_TRUE(killed);
  const LoopGuard stop(300);  // time for some 30 ticks
  EXPECT_EQ(RunMessageLoop(), kGivenUp);
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(KillThreadTimer(timer)) << "already killed";
}

TEST(ThreadMessageLoop, PostedMessagesReachTheWindowWhenPumped) {
  std::vector<std::uint32_t> seen;
  WindowHandle window = CreateMessageWindow(
      [&](WindowHandle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) -> std::intptr_t {
        // Lower messages, such as those sent while the window is created, are left out. Adding
        // wParam tells the posts apart and shows their order: 0x8000 with 1 is stored as 0x8001.
        if (msg >= 0x8000) seen.push_back(msg + static_cast<std::uint32_t>(wParam));
        return 0;
      });
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(PostWindowMessage(window, 0x8000, 1, 0));
  EXPECT_TRUE(PostWindowMessage(window, 0x8000, 2, 0));
  EXPECT_TRUE(seen.empty()) << "dispatched only from the loop";
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x8001, 0x8002}));
  // The pump takes the quit message off the queue and answers false, so it does not stay behind to
  // end a later loop on this thread.
  PostQuit(0);
  EXPECT_FALSE(PumpMessages());
  EXPECT_TRUE(DestroyMessageWindow(window));
  EXPECT_FALSE(PostWindowMessage(window, 0x8000, 3, 0)) << "the window is gone";
}

TEST(ThreadMessageLoop, ASubclassedWindowPassesEachMessageOnFirst) {
  std::vector<int> order;
  WindowHandle window = CreateMessageWindow(
      [&](WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        if (msg == 0x8000) order.push_back(0);
        return 40;
      });
  ASSERT_NE(window, nullptr);
  // The lambda calls through this variable by reference, so it must be filled before a message is
  // dispatched and must outlive the subclassing.
  WindowProc first;
  first = SubclassWindow(window, [&](WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
    const std::intptr_t result = first(w, msg, wParam, lParam);
    if (msg == 0x8000) order.push_back(1);
    return result + 1;
  });
  ASSERT_TRUE(first);
  WindowProc second;
  // The newest subclass runs outermost: it calls the first one, which calls the window's own
  // procedure, and each notes its number after that call, giving 0, 1, 2.
  second = SubclassWindow(window, [&](WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
    const std::intptr_t result = second(w, msg, wParam, lParam);
    if (msg == 0x8000) order.push_back(2);
    return result + 1;
  });
  ASSERT_TRUE(second);
  PostWindowMessage(window, 0x8000, 0, 0);
  PumpMessages();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  // Putting the earlier procedure back hands out the one it replaces.
  const WindowProc removed = SubclassWindow(window, second);
  ASSERT_TRUE(removed);
  order.clear();
  PostWindowMessage(window, 0x8000, 0, 0);
  PumpMessages();
  // Only 2 is gone, because `second` holds the procedure that was in place before it, and that one
  // still calls the window's own.
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  EXPECT_TRUE(DestroyMessageWindow(window));
  EXPECT_FALSE(SubclassWindow(window, second)) << "no window, nothing to subclass";
}

}  // namespace
}  // namespace VexoLib::testing
