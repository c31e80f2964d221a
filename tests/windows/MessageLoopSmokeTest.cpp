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
  explicit LoopGuard(UINT ms) : timer_(SetTimerUM(ms, [] { PostQuitMessageUM(kGivenUp); })) {}
  ~LoopGuard() { KillTimerUM(timer_); }
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;

 private:
  std::uintptr_t timer_;
};

TEST(ThreadMessageLoop, TheTimerTicksOnItsOwnThreadFromItsLoop) {
  const auto self = std::this_thread::get_id();
  int ticks = 0;
  bool elsewhere = false;
  std::uintptr_t timer = 0;
  timer = SetTimerUM(10, [&] {
    elsewhere = elsewhere || std::this_thread::get_id() != self;
    if (++ticks == 3) {
      KillTimerUM(timer);
      PostQuitMessageUM(7);
    }
  });
  ASSERT_NE(timer, 0U);
  const LoopGuard guard(10000);
  EXPECT_EQ(RunMessageLoopUM(), 7);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(elsewhere);
}

TEST(ThreadMessageLoop, ATimerKilledFromAnotherThreadTicksNoMore) {
  int ticks = 0;
  const std::uintptr_t timer = SetTimerUM(10, [&] { ++ticks; });
  ASSERT_NE(timer, 0U);
  BOOL killed = FALSE;
  std::thread([&] { killed = KillTimerUM(timer); }).join();
  EXPECT_EQ(killed, TRUE);
  const LoopGuard stop(300);  // time for some 30 ticks
  EXPECT_EQ(RunMessageLoopUM(), kGivenUp);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(KillTimerUM(timer), FALSE) << "already killed";
}

TEST(ThreadMessageLoop, PostedMessagesReachTheWindowWhenPumped) {
  std::vector<UINT> seen;
  HWND window = CreateMessageWindowUM([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
    if (msg >= 0x8000) seen.push_back(msg + static_cast<UINT>(wParam));
    return 0;
  });
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(PostMessageW(window, 0x8000, 1, 0), TRUE);
  EXPECT_EQ(PostMessageW(window, 0x8000, 2, 0), TRUE);
  EXPECT_TRUE(seen.empty()) << "dispatched only from the loop";
  EXPECT_TRUE(PumpMessagesUM());
  EXPECT_EQ(seen, (std::vector<UINT>{0x8001, 0x8002}));
  PostQuitMessageUM(0);
  EXPECT_FALSE(PumpMessagesUM());
  EXPECT_EQ(DestroyWindowUM(window), TRUE);
  EXPECT_EQ(PostMessageW(window, 0x8000, 3, 0), FALSE) << "the window is gone";
}

TEST(ThreadMessageLoop, ASubclassedWindowPassesEachMessageOnFirst) {
  std::vector<int> order;
  HWND window = CreateMessageWindowUM([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == 0x8000) order.push_back(0);
    return 40;
  });
  ASSERT_NE(window, nullptr);
  WindowProc first;
  first = SubclassWindowUM(window, [&](HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = first(w, msg, wParam, lParam);
    if (msg == 0x8000) order.push_back(1);
    return result + 1;
  });
  ASSERT_TRUE(first);
  WindowProc second;
  second = SubclassWindowUM(window, [&](HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = second(w, msg, wParam, lParam);
    if (msg == 0x8000) order.push_back(2);
    return result + 1;
  });
  ASSERT_TRUE(second);
  PostMessageW(window, 0x8000, 0, 0);
  PumpMessagesUM();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  // Putting the earlier procedure back hands out the one it replaces.
  const WindowProc removed = SubclassWindowUM(window, second);
  ASSERT_TRUE(removed);
  order.clear();
  PostMessageW(window, 0x8000, 0, 0);
  PumpMessagesUM();
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  EXPECT_EQ(DestroyWindowUM(window), TRUE);
  EXPECT_FALSE(SubclassWindowUM(window, second)) << "no window, nothing to subclass";
}

}  // namespace
}  // namespace VexoLib::testing
