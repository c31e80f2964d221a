// A start's busy test on the thread of the last run of one kind. A run that has made its last
// store has told its host its outcome, so a host may start the next run at once, while the
// thread still returns: the start must wait for that return, not refuse the run as busy.
#include <chrono>
#include <latch>
#include <thread>

#include "Codes.h"
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

class RunThread : public SimTest {
 protected:
  // Lets the thread go on after `ms` of real time, from outside the simulated clock.
  std::jthread ReleaseLater(int ms) {
    return std::jthread([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      release.count_down();
    });
  }

  std::shared_ptr<VexoLib::Run> run = std::make_shared<VexoLib::Run>(RunKind::Programming);
  std::latch release{1};
  ThreadSlot slot;
};

TEST_F(RunThread, AFinishedRunsReturnIsAwaited) {
  auto thread = std::make_shared<Thread>([this] {
    run->Finished();
    release.wait();  // the return, held back
  });
  slot.Set(thread, run);
  ASSERT_TRUE(run->AwaitFinish(platform::kForever));
  const auto releaser = ReleaseLater(20);
  EXPECT_FALSE(slot.Busy(codes::kEndedRunReturnMs));
  EXPECT_FALSE(thread->IsAlive());
}

TEST_F(RunThread, ARunStillUnderWayIsBusyAtOnce) {
  auto thread = std::make_shared<Thread>([this] {
    release.wait();
    run->Finished();
  });
  slot.Set(thread, run);
  EXPECT_TRUE(slot.Busy(codes::kEndedRunReturnMs));
  EXPECT_TRUE(thread->IsAlive()) << "answered without waiting for the run";
  release.count_down();
  thread->Join();
  EXPECT_FALSE(slot.Busy(codes::kEndedRunReturnMs));
}

TEST_F(RunThread, AnEmptySlotIsIdle) { EXPECT_FALSE(slot.Busy(codes::kEndedRunReturnMs)); }

}  // namespace
}  // namespace VexoLib::testing
