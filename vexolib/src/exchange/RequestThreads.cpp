// The write and read threads: each opens its own handles, makes its transfers with a time-out,
// closes everything and then stores its outcome, the read thread after filling rd_buffer.
// After an abandonment a thread stops at its next step and stores nothing.
#include "RequestThreads.h"

#include <algorithm>
#include <optional>

namespace VexoLib {

using namespace platform;

namespace {

constexpr DWORD kWriteWaitMs = 10000;
constexpr DWORD kReadWaitMs = 60000;

// nullopt: abandoned, stop without a store.
std::optional<std::uint8_t> Write(const ExchangeRequest& rq) {
  // The open is not tested: a failed open shows as a write that fails at once.
  DeviceHandle device = DeviceHandle::Open(rq.path, GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  const ExchangeRun::Cancellable cancellable(*rq.run, {device.Get()});
  OverlappedTransfer writing(device, /*manualReset=*/true);

  if (writing.StartWrite(rq.report) == TransferStart::Failed) return kExchangeEnded;
  if (rq.run->Abandoned()) return std::nullopt;
  if (!writing.Wait(kWriteWaitMs)) return kWriteTimedOut;
  if (rq.run->Abandoned()) return std::nullopt;
  writing.Collect(/*wait=*/true);
  return kExchangeEnded;
}

// `exchange` holds the request and, after a completed read, the answer.
std::optional<std::uint8_t> Exchange(const ExchangeRequest& rq, Report& exchange) {
  DeviceHandle writeHandle = DeviceHandle::Open(rq.path, GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  DeviceHandle readHandle = DeviceHandle::Open(rq.path, GENERIC_READ, FILE_FLAG_OVERLAPPED);
  const ExchangeRun::Cancellable cancellable(*rq.run, {writeHandle.Get(), readHandle.Get()});
  OverlappedTransfer reading(readHandle, /*manualReset=*/true);
  OverlappedTransfer writing(writeHandle, /*manualReset=*/true);

  if (writing.StartWrite(exchange) == TransferStart::Failed) return kExchangeEnded;
  if (rq.run->Abandoned()) return std::nullopt;
  if (!writing.Wait(kReadWaitMs)) return kRequestWriteTimedOut;
  if (rq.run->Abandoned()) return std::nullopt;
  writing.Collect(/*wait=*/true);

  // One exchange buffer: a read that fails at once leaves the request in it.
  reading.Buffer() = exchange;
  const TransferStart read = reading.StartRead();
  if (read != TransferStart::Failed) {
    if (rq.run->Abandoned()) return std::nullopt;
    if (!reading.Wait(kReadWaitMs)) return kAnswerTimedOut;
    if (rq.run->Abandoned()) return std::nullopt;
    reading.Collect(/*wait=*/true);
  }
  exchange = reading.Buffer();
  return kExchangeEnded;
}

}  // namespace

void WriteRequestThreadStart(const ExchangeRequest& rq) {
  const auto outcome = Write(rq);  // handles and events are closed when it returns
  if (!outcome) return;
  rq.run->Publish([&] { rq.d->WriteRequestThreadResults.store(*outcome); });
}

void ReadRequestThreadStart(const ExchangeRequest& rq) {
  Report exchange = rq.report;
  const auto outcome = Exchange(rq, exchange);
  if (!outcome) return;
  rq.run->Publish([&] {
    if (*outcome == kExchangeEnded && rq.rd_buffer) {
      // Answer bytes 1 to 64 into elements 0 to 63; element 64 is never written.
      auto& rd = *rq.rd_buffer;
      const std::size_t n = std::min<std::size_t>(rd.size(), kReportSize - 1);
      std::copy_n(exchange.begin() + 1, n, rd.begin());
    }
    // Last, with release order: a reader of 1 finds rd_buffer complete.
    rq.d->ReadRequestThreadResults.store(*outcome, std::memory_order_release);
  });
}

}  // namespace VexoLib
