// The background worker: one run at a time, and a cancellation its routine sees.
#include <stdexcept>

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

TEST_F(Worker, WithoutCancellationSupportCancelAsyncIsAnError) {
  BackgroundWorker worker;
  EXPECT_THROW(worker.CancelAsync(), std::logic_error);
}

}  // namespace
}  // namespace VexoLib::testing
