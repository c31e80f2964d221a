// A cancel is sticky: no transfer begins after it, and it returns only once the transfer under
// way has ended, interrupting it (again and again for a system whose interrupt can miss).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "common/LockedTransferGate.h"

namespace VexoLib::testing {
namespace {

using platform::LockedTransferGate;

// What the transfer's thread waits for: a count of interrupts, under a lock of its own.
class Interrupts {
 public:
  void Add() {
    const std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  void AwaitAtLeast(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= n; });
  }
  int Count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(TransferGateTest, NoTransferBeginsAfterACancelAndNothingIsInterruptedWithoutOne) {
  LockedTransferGate gate;
  {
    const LockedTransferGate::Transfer before(gate);
    EXPECT_TRUE(before.Started());
  }
  bool ran = false;
  EXPECT_TRUE(gate.UnlessCancelled([&] { ran = true; }));
  EXPECT_TRUE(ran);

  int interrupts = 0;
  gate.Cancel([&] { ++interrupts; });
  gate.Cancel([&] { ++interrupts; }, std::chrono::milliseconds(1));
  EXPECT_EQ(interrupts, 0) << "nothing under way, nothing to interrupt";

  const LockedTransferGate::Transfer after(gate);
  EXPECT_FALSE(after.Started());
  ran = false;
  EXPECT_FALSE(gate.UnlessCancelled([&] { ran = true; }));
  EXPECT_FALSE(ran) << "a wait prepared after the cancel would never be interrupted";
}

// The transfer ends once it has seen `interruptsToEnd` interrupts; Cancel must not return
// before it has, whichever form it takes.
struct CancelCase {
  const char* name;
  bool retrying;
  int interruptsToEnd;
};

[[maybe_unused]] void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class CancelUnderWay : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelUnderWay, InterruptsTheTransferAndReturnsOnlyOnceItHasEnded) {
  const CancelCase& c = GetParam();
  LockedTransferGate gate;
  Interrupts interrupts;
  std::promise<void> begun;
  std::atomic<bool> ended{false};
  std::thread transfer([&] {
    const LockedTransferGate::Transfer t(gate);
    EXPECT_TRUE(t.Started());
    begun.set_value();
    interrupts.AwaitAtLeast(c.interruptsToEnd);
    ended = true;  // the last thing before the gate hears of the end
  });
  begun.get_future().wait();
  if (c.retrying) {
    gate.Cancel([&] { interrupts.Add(); }, std::chrono::milliseconds(1));
  } else {
    gate.Cancel([&] { interrupts.Add(); });
  }
  EXPECT_TRUE(ended) << "Cancel returned with the transfer still under way";
  EXPECT_GE(interrupts.Count(), c.interruptsToEnd);
  // Lets a transfer that Cancel left behind end, so that a fault fails rather than hangs.
  for (int i = 0; i < c.interruptsToEnd; ++i) interrupts.Add();
  transfer.join();
  EXPECT_FALSE(LockedTransferGate::Transfer(gate).Started());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CancelUnderWay,
    ::testing::Values(CancelCase{"Once", false, 1},
                      CancelCase{"RetryingUntilTheThirdIsHeard", true, 3}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace VexoLib::testing
