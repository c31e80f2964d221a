// The supervision worker: every 200 ms while the device runs its application, it settles the
// outcome of the exchange or programming run started last; it wakes only for a pass that can
// find something new.
#include <algorithm>
#include <exception>

#include "Codes.h"
#include "DeviceOps.h"

namespace VexoLib {

using namespace codes;

namespace {

// How long a new Init waits for the worker that Final asked to stop. It ends within one
// settling step, its pause ending at once on the request; a settling step held up longer (by a
// message box the user has not closed) lets the start fail as a second start does.
constexpr std::uint32_t kStoppingWorkerWaitMs = 1000;

void SettleWrite(State& d) {
  d.applicationState = kStateIdle;
  d.WriteRequestThreadResults = kSettled;
  d.WriteRequestThread.Clear();
}

void SettleRead(State& d) {
  d.applicationState = kStateIdle;
  d.ReadRequestThreadResults = kSettled;
  d.ReadRequestThread.Clear();
}

}  // namespace

void ApplicationProcess(State& d) {
  switch (d.applicationState.load()) {
    case kStateWrite: {
      const auto result = d.WriteRequestThreadResults.load();
      if (result == kWriteEnded || result == kWriteFailed || result == kWriteAbandoned) {
        SettleWrite(d);
      }
      break;
    }
    case kStateRead: {
      const auto result = d.ReadRequestThreadResults.load();
      if (result == kReadEnded) {
        SettleRead(d);
        d.read_request_available = true;
      } else if (result == kAnswerMissing || result == kRequestNotSent ||
                 result == kReadAbandoned) {
        SettleRead(d);
      }
      break;
    }
    case kStateProgramming: {
      // Every code but those of a run under way settles.
      const auto result = d.TiloProgramThreadResults.load();
      if (result != kRunRequested && result != kRunErasing && result != kRunSendingPackets) {
        d.applicationState = kStateIdle;
        d.TiloProgramThreadResults = kSettled;
        d.TiloProgramThread.Clear();
      }
      break;
    }
    default:
      break;
  }
}

void SysManager_DoWork(State& d, BackgroundWorker& worker) {
  if (worker.CancellationPending()) return;
  std::uint64_t pass = platform::NowMs();
  for (;;) {
    if (d.RunMode == 0) {
      try {
        ApplicationProcess(d);
      } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
      } catch (...) {
        ShowErrorMessage("Unknown error in the supervision worker.");
      }
    }
    // The step depends on the worker's inputs alone (WorkerInput), so a pass before one of them
    // is stored again would find what this one found: the worker sleeps until a store wakes it
    // instead of passing every 200 ms for nothing. The next pass then comes when the 200 ms
    // passes would have come, so each outcome is settled when it always was. A cancellation
    // ends either pause early; the loop tests it right after.
    if (worker.SleepUntilWokenUnlessCancelled()) return;
    const std::uint64_t since = platform::NowMs() - pass;
    pass += kWorkerPauseMs * std::max<std::uint64_t>(1, (since + kWorkerPauseMs - 1) / kWorkerPauseMs);
    if (worker.SleepUntilUnlessCancelled(pass)) return;
  }
}

void InitializeComponent(State& d) {
  d.SysManager = std::make_unique<BackgroundWorker>(d.workerWake);
  d.SysManager->WorkerReportsProgress = true;
  d.SysManager->WorkerSupportsCancellation = true;
  d.SysManager->SetDoWork([&d](BackgroundWorker& worker) { SysManager_DoWork(d, worker); });
}

void StartSupervision(State& d) {
  // After Final the worker is on its way out; a new Init must not find it busy.
  if (d.SysManager->CancellationPending()) d.SysManager->WaitForEnd(kStoppingWorkerWaitMs);
  d.SysManager->RunWorkerAsync();
  StartUpdateTimer(d);
}

}  // namespace VexoLib
