// Report exchanges: WriteRequest and ReadRequest start a thread for one exchange and, when
// blocking, wait for it; a thread that outlasts the wait is abandoned.
#include <algorithm>

#include "Codes.h"
#include "DeviceOps.h"
#include "requests/RequestStart.h"
#include "requests/RequestThreads.h"

namespace VexoLib {

using namespace codes;

namespace {
// An abandoned thread's transfers are cancelled, so it ends at once; waiting this long for it
// lets the next start find it ended instead of busy. Bounded, in case the system is slow to
// give up a transfer.
constexpr std::uint32_t kAbandonedEndMs = 1000;
}  // namespace

platform::HidReport ReportFrom(const ByteArray& array) {
  platform::HidReport report{};
  if (array) {
    const std::size_t n = std::min<std::size_t>(array->size(), kPacketSize);
    std::copy_n(array->begin(), n, report.begin() + 1);
  }
  return report;
}

platform::HidReport ReportFrom(const Message& message) {
  platform::HidReport report{};
  std::copy(message.begin(), message.end(), report.begin() + 1);
  return report;
}

bool RequestStarted::Completed() const {
  return code == 0 && outcome == kWriteEnded;  // kReadEnded for a read: both 1
}

RequestStarted StartRequest(State& d, RequestKind kind, const platform::HidReport& report,
                            bool blocking) {
  static_assert(std::uint8_t{kWriteEnded} == std::uint8_t{kReadEnded});
  if (d.RunMode != 0) return {1, std::nullopt};
  const bool write = kind == RequestKind::Write;
  auto& result = write ? d.WriteRequestThreadResults : d.ReadRequestThreadResults;
  ThreadSlot& slot = write ? d.WriteRequestThread : d.ReadRequestThread;
  // Both stores come before the busy test.
  d.applicationState = write ? kStateWrite : kStateRead;
  result = kUnderWay;
  if (slot.Busy(kEndedRunReturnMs)) return {-2, std::nullopt};

  auto run = std::make_shared<RunControl>();
  // Fixed before the thread exists, so the thread's waits end after it whenever it runs.
  const std::uint64_t deadline =
      platform::NowMs() + (write ? kWriteRequestWaitMs : kReadRequestWaitMs);
  if (blocking) run->SetStarterDeadline(deadline);
  d.runs.Add(run);
  if (!write) d.lastReadRequest.Set(run);
  Request rq{&d, run, report, PathOf(d.DetailedInterfaceDataStructure), d.rd_buffer};
  auto thread = std::make_shared<Thread>([rq = std::move(rq), write] {
    if (write) {
      WriteRequestThreadStart(rq);
    } else {
      ReadRequestThreadStart(rq);
    }
  });
  slot.Set(thread, run);
  d.Keep(thread);

  if (!blocking) return {0, std::nullopt};
  if (thread->WaitUntil(deadline)) return {0, run->Outcome()};
  if (const auto outcome = run->Abandon()) return {0, outcome};  // it ended just in time
  result = write ? std::uint8_t{kWriteAbandoned} : std::uint8_t{kReadAbandoned};
  thread->WaitFor(kAbandonedEndMs);
  return {-1, std::nullopt};
}

std::int32_t VexoDevice::WriteRequest(bool blocking) {
  return StartRequest(*d_, RequestKind::Write, ReportFrom(d_->wr_buffer), blocking).code;
}

std::int32_t VexoDevice::ReadRequest(bool blocking) {
  return StartRequest(*d_, RequestKind::Read, ReportFrom(d_->wr_buffer), blocking).code;
}

std::int32_t VexoDevice::ReadRequestOutcome() const {
  const auto run = d_->lastReadRequest.Get();
  if (!run) return kReadUnderWay;
  if (const auto outcome = run->Outcome()) return *outcome;
  return run->Abandoned() ? kReadGivenUp : kReadUnderWay;
}

}  // namespace VexoLib
