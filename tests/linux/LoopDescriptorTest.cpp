// The thread's loop as a descriptor, through the installed library's interface on the real
// platform: a host blocked in poll() on it wakes for due work and for nothing else.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "vexolib/MessageLoop.h"
#include "vexolib/VexoDevice.h"

namespace {

using namespace VexoLib;

// A bound on real waits that are meant to end: reached only when a wake-up is missing.
constexpr int kMissingWakeMs = 5000;

bool Readable(int fd, int timeoutMs) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, timeoutMs) == 1 && (watched.revents & POLLIN) != 0;
}

class LoopDescriptor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(fd, 0);
    ASSERT_FALSE(Readable(fd, 0)) << "a test before left work in the queue";
  }

  const int fd = MessageLoopDescriptor();
  int dispatched = 0;
  MessageWindow window{[this](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    ++dispatched;
    return std::intptr_t{0};
  }};
  std::optional<LoopTimer> timer;
};

TEST_F(LoopDescriptor, ReadableForDueWorkUntilThePumpHasTakenIt) {
  struct Case {
    const char* name;
    std::function<void()> makeDue;
    bool pumpGoesOn;  // what PumpMessages returns
    int dispatched;
  };
  const Case cases[] = {
      {"a message posted from another thread",
       [this] { std::thread([this] { window.Post(kWmApp); }).join(); }, true, 1},
      {"a quit", [] { PostQuit(3); }, false, 0},
      {"a timer's tick",
       [this] {
         timer.emplace(20, [this] {
           ++dispatched;
           timer.reset();  // one tick only: nothing is due after the pump
         });
       },
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dispatched = 0;
    c.makeDue();
    ASSERT_TRUE(Readable(fd, kMissingWakeMs));
    EXPECT_TRUE(Readable(fd, 0)) << "it stays readable until pumped";
    EXPECT_EQ(PumpMessages(), c.pumpGoesOn);
    EXPECT_EQ(dispatched, c.dispatched);
    EXPECT_FALSE(Readable(fd, 0)) << "the pump cleared it";
  }
}

TEST_F(LoopDescriptor, NotReadableWhileNothingIsDue) {
  EXPECT_EQ(MillisecondsUntilNextTick(), -1);
  EXPECT_FALSE(Readable(fd, 100));
  timer.emplace(60'000, [] {});
  EXPECT_FALSE(Readable(fd, 100)) << "a timer that is not due yet";
  timer.reset();
  EXPECT_EQ(MillisecondsUntilNextTick(), -1);
}

TEST_F(LoopDescriptor, TellsTheTimeUntilTheEarliestTick) {
  std::optional<LoopTimer> later(std::in_place, 600'000, [] {});
  EXPECT_GT(MillisecondsUntilNextTick(), 60'000);
  EXPECT_LE(MillisecondsUntilNextTick(), 600'000);
  timer.emplace(60'000, [] {});
  EXPECT_GT(MillisecondsUntilNextTick(), 0);
  EXPECT_LE(MillisecondsUntilNextTick(), 60'000) << "the earlier of the two";
  timer.reset();
  EXPECT_GT(MillisecondsUntilNextTick(), 60'000) << "the other once the earlier is gone";
  // A due tick that is not pumped yet: readable, and due now, for as long as nobody pumps.
  timer.emplace(20, [this] {
    ++dispatched;
    timer.reset();
  });
  ASSERT_TRUE(Readable(fd, kMissingWakeMs));
  EXPECT_EQ(MillisecondsUntilNextTick(), 0);
  EXPECT_TRUE(Readable(fd, 50));
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(dispatched, 1);
  EXPECT_FALSE(Readable(fd, 0));
  later.reset();
  EXPECT_EQ(MillisecondsUntilNextTick(), -1);
}

TEST_F(LoopDescriptor, OneDescriptorPerThreadClosedWithItsThread) {
  EXPECT_EQ(MessageLoopDescriptor(), fd) << "the same one at every call";
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  int others = -1;
  bool otherReadable = false;
  std::thread([&] {
    others = MessageLoopDescriptor();
    MessageWindow own;
    std::thread([&own] { own.Post(kWmApp); }).join();
    otherReadable = Readable(others, kMissingWakeMs);
  }).join();
  EXPECT_GE(others, 0);
  EXPECT_NE(others, fd);
  EXPECT_TRUE(otherReadable) << "a post to the other thread's window shows on its descriptor";
  EXPECT_FALSE(Readable(fd, 0)) << "and not on this one";
  EXPECT_EQ(::fcntl(others, F_GETFD), -1) << "closed when its thread ended";
}

// A host may run with its standard streams closed; the descriptor must not take one of their
// numbers, where whatever the host writes to that stream would arrive.
TEST_F(LoopDescriptor, NeverTakesTheNumberOfAStandardStream) {
  const auto ending = VexoLib::testing::RunInChild([] {
    const int report = ::dup(STDOUT_FILENO);
    for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::close(closed);
    std::string said;
    std::thread([&said] {  // a thread of its own, so that its descriptor is made now
      const int made = MessageLoopDescriptor();
      said = made > STDERR_FILENO ? "above" : "at " + std::to_string(made);
      if ((::fcntl(made, F_GETFD) & FD_CLOEXEC) == 0) said += ", inherited by programs";
    }).join();
    for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (::fcntl(closed, F_GETFD) != -1) said += ", " + std::to_string(closed) + " taken";
    }
    [[maybe_unused]] const ssize_t n = ::write(report, said.data(), said.size());
  });
  EXPECT_EQ(ending.out, "above");
}

// A host that only waits on the descriptor and pumps runs a device object's update timer:
// it wakes once per tick, never for nothing, and not at all once the object is gone.
TEST_F(LoopDescriptor, DrivesTheUpdateTimerOfADeviceObject) {
  {
    VexoDevice device;
    // No bridge on this machine: the timer runs all the same. No window: nothing is posted,
    // so every wake-up is a tick.
    device.Init("Vid_04d8&Pid_f1c5", nullptr);
    const std::int32_t first = MillisecondsUntilNextTick();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 100);
    for (int tick = 0; tick < 3; ++tick) {
      ASSERT_TRUE(Readable(fd, kMissingWakeMs)) << "tick " << tick;
      EXPECT_EQ(MillisecondsUntilNextTick(), 0) << "woken only when the tick is due";
      EXPECT_TRUE(PumpMessages());
      // Readable again already only when the next tick has come due meanwhile.
      EXPECT_TRUE(!Readable(fd, 0) || MillisecondsUntilNextTick() == 0);
      EXPECT_NE(MillisecondsUntilNextTick(), -1) << "the tick enabled the timer again";
    }
    device.Final();
  }
  EXPECT_EQ(MillisecondsUntilNextTick(), -1) << "the object's timer went with it";
  EXPECT_FALSE(Readable(fd, 300));
}

}  // namespace
