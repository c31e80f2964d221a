// The background worker: one run at a time, and a cancellation its routine sees.
#include <stdexcept>
#include <vector>

#include "SimFixture.h"
#include "component/BackgroundWorker.h"

namespace VexoLib::testing {
namespace {

using Worker = SimTest;

TEST_F(Worker, RefusesASecondStartWhileItRunsAndEndsOnCancellation) {
  BackgroundWorker worker;
  worker.WorkerSupportsCancellation = true;
  int passes = 0;
  worker.SetDoWork([&](BackgroundWorker& self) {
    while (!self.CancellationPending()) {
      ++passes;
      self.SleepUnlessCancelled(200);
    }
  });
  worker.RunWorkerAsync();
  world.Sleep(1);
  EXPECT_TRUE(worker.IsBusy());
  EXPECT_THROW(worker.RunWorkerAsync(), std::logic_error);

  world.Sleep(500);
  worker.CancelAsync();
  world.Sleep(1);
  EXPECT_FALSE(worker.IsBusy()) << "the pause ends early on cancellation";
  EXPECT_EQ(passes, 3);
  EXPECT_NO_THROW(worker.RunWorkerAsync()) << "an ended worker starts again";
}

// The pause until a wake: a wake ends only a pause until woken (one that comes while the routine
// is busy ends the next at once), a clock pause keeps to its deadline, and a cancellation ends
// either.
TEST_F(Worker, AWakeEndsAWakeablePauseAndACancellationAnyPause) {
  BackgroundWorker worker;
  worker.WorkerSupportsCancellation = true;
  std::vector<std::uint64_t> woke;
  worker.SetDoWork([&](BackgroundWorker& self) {
    while (!self.SleepUntilWokenUnlessCancelled()) {
      woke.push_back(platform::NowMs());
      if (self.SleepUntilUnlessCancelled(platform::NowMs() + 300)) break;
      woke.push_back(platform::NowMs());
    }
    woke.push_back(platform::NowMs());
  });
  worker.RunWorkerAsync();
  world.Sleep(10000);
  EXPECT_TRUE(woke.empty()) << "asleep until woken, however long";
  worker.Wake();
  world.Sleep(100);
  worker.Wake();  // during the clock pause: kept for the next pause until woken
  world.Sleep(600);
  worker.Wake();
  world.Sleep(100);
  worker.CancelAsync();  // in the clock pause that wake began
  world.Sleep(1);
  EXPECT_FALSE(worker.IsBusy());
  const std::uint64_t t0 = woke.empty() ? 0 : woke.front();
  std::vector<std::uint64_t> since;
  for (const auto t : woke) since.push_back(t - t0);
  EXPECT_EQ(since, (std::vector<std::uint64_t>{0, 300, 300, 600, 700, 800}))
      << "woken at 0, a clock pause of 300 ms, woken again at once by the wake it kept, woken at "
         "700 and cancelled 100 ms into that clock pause";
}

TEST_F(Worker, WithoutCancellationSupportCancelAsyncIsAnError) {
  BackgroundWorker worker;
  EXPECT_THROW(worker.CancelAsync(), std::logic_error);
}

}  // namespace
}  // namespace VexoLib::testing
