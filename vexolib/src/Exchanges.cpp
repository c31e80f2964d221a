// Report exchanges: WriteRequest and ReadRequest start a thread for one exchange and, when
// blocking, wait for it; a thread that outlasts the wait is abandoned.
#include <algorithm>

#include "DeviceOps.h"
#include "exchange/ExchangeRun.h"
#include "exchange/ExchangeStart.h"
#include "exchange/RequestThreads.h"

namespace VexoLib {

namespace {

constexpr std::uint64_t kWriteWaitMs = 10000;
constexpr std::uint64_t kReadWaitMs = 60000;
// An abandoned thread's transfers are cancelled, so it ends at once; waiting this long for it
// lets the next start find it ended instead of busy. Bounded, in case the system is slow to
// give up a transfer.
constexpr platform::DWORD kAbandonedEndMs = 1000;

enum : std::uint8_t { kStateWrite = 0, kStateRead = 1 };
enum : std::uint8_t { kUnderWay = 0, kWriteAbandoned = 3, kReadAbandoned = 4 };

ExchangeRuns& Runs(State& d) {
  if (!d.exchangeRuns) d.exchangeRuns = std::make_shared<ExchangeRuns>();
  return *d.exchangeRuns;
}

}  // namespace

Report ReportFrom(const ByteArray& array) {
  Report report{};
  if (array) {
    const std::size_t n = std::min<std::size_t>(array->size(), kPacketSize);
    std::copy_n(array->begin(), n, report.begin() + 1);
  }
  return report;
}

Report ReportFrom(const Message& message) {
  Report report{};
  std::copy(message.begin(), message.end(), report.begin() + 1);
  return report;
}

bool ExchangeStarted::Completed() const { return code == 0 && outcome == kExchangeEnded; }

ExchangeStarted StartExchange(State& d, ExchangeKind kind, const Report& report, bool blocking) {
  if (d.RunMode != 0) return {1, std::nullopt};
  const bool write = kind == ExchangeKind::Write;
  auto& result = write ? d.WriteRequestThreadResults : d.ReadRequestThreadResults;
  ThreadSlot& slot = write ? d.WriteRequestThread : d.ReadRequestThread;
  // Both stores come before the busy test.
  d.applicationState = write ? kStateWrite : kStateRead;
  result = kUnderWay;
  if (slot.Running()) return {-2, std::nullopt};

  auto run = std::make_shared<ExchangeRun>();
  // Fixed before the thread exists, so the thread's waits end after it whenever it runs.
  const std::uint64_t deadline = platform::GetTickCount64() + (write ? kWriteWaitMs : kReadWaitMs);
  if (blocking) run->SetStarterDeadline(deadline);
  Runs(d).Add(run);
  const auto record = d.DetailedInterfaceDataStructure;
  ExchangeRequest rq{&d, run, report, record ? record->DevicePath() : std::u16string(),
                     d.rd_buffer};
  auto thread = std::make_shared<Thread>([rq = std::move(rq), write] {
    if (write) {
      WriteRequestThreadStart(rq);
    } else {
      ReadRequestThreadStart(rq);
    }
  });
  slot.Set(thread);
  d.Keep(thread);

  if (!blocking) return {0, std::nullopt};
  if (thread->WaitUntil(deadline)) return {0, run->Outcome()};
  run->Abandon();
  result = write ? kWriteAbandoned : kReadAbandoned;
  thread->WaitFor(kAbandonedEndMs);
  return {-1, std::nullopt};
}

std::int32_t VexoDevice::WriteRequest(bool blocking) {
  return StartExchange(*d_, ExchangeKind::Write, ReportFrom(d_->wr_buffer), blocking).code;
}

std::int32_t VexoDevice::ReadRequest(bool blocking) {
  return StartExchange(*d_, ExchangeKind::Read, ReportFrom(d_->wr_buffer), blocking).code;
}

void AbandonExchanges(State& d) {
  if (d.exchangeRuns) d.exchangeRuns->AbandonAll();
}

}  // namespace VexoLib
