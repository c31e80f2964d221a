// The write and read threads: each opens its own handles, makes its transfers with a time-out,
// closes everything and then stores its outcome, the read thread after filling rd_buffer with
// an answer.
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
  DeviceHandle device = DeviceHandle::Open(rq.path, GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  if (!device.Opened()) return kWriteFailed;
  const ExchangeRun::Cancellable cancellable(*rq.run, {device.Get()});
  OverlappedTransfer writing(device, /*manualReset=*/true);

  if (writing.StartWrite(rq.report) == TransferStart::Failed) return kWriteFailed;
  if (rq.run->Abandoned()) return std::nullopt;
  if (!writing.Wait(rq.run->WaitMs(kWriteWaitMs))) return kWriteFailed;
  if (rq.run->Abandoned()) return std::nullopt;
  writing.Collect(/*wait=*/true);
  return kExchangeEnded;
}

// `answer` receives the device's answer when the outcome is kExchangeEnded.
std::optional<std::uint8_t> Exchange(const ExchangeRequest& rq, Report& answer) {
  // Both handles first: a request whose answer could not be read is not sent at all.
  DeviceHandle writeHandle = DeviceHandle::Open(rq.path, GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  DeviceHandle readHandle = DeviceHandle::Open(rq.path, GENERIC_READ, FILE_FLAG_OVERLAPPED);
  if (!writeHandle.Opened() || !readHandle.Opened()) return kRequestNotSent;
  const ExchangeRun::Cancellable cancellable(*rq.run, {writeHandle.Get(), readHandle.Get()});
  OverlappedTransfer reading(readHandle, /*manualReset=*/true);
  OverlappedTransfer writing(writeHandle, /*manualReset=*/true);

  if (writing.StartWrite(rq.report) == TransferStart::Failed) return kRequestNotSent;
  if (rq.run->Abandoned()) return std::nullopt;
  if (!writing.Wait(rq.run->WaitMs(kReadWaitMs))) return kRequestNotSent;
  if (rq.run->Abandoned()) return std::nullopt;
  writing.Collect(/*wait=*/true);

  if (reading.StartRead() == TransferStart::Failed) return kAnswerMissing;
  if (rq.run->Abandoned()) return std::nullopt;
  if (!reading.Wait(rq.run->WaitMs(kReadWaitMs))) return kAnswerMissing;
  if (rq.run->Abandoned()) return std::nullopt;
  reading.Collect(/*wait=*/true);
  answer = reading.Buffer();
  return kExchangeEnded;
}

}  // namespace

void WriteRequestThreadStart(const ExchangeRequest& rq) {
  const auto outcome = Write(rq);  // handles and events are closed when it returns
  if (!outcome) return;
  rq.run->Publish(*outcome, [&] { rq.d->WriteRequestThreadResults.store(*outcome); });
}

void ReadRequestThreadStart(const ExchangeRequest& rq) {
  Report answer{};
  const auto outcome = Exchange(rq, answer);
  if (!outcome) return;
  rq.run->Publish(*outcome, [&] {
    // Only an answer reaches rd_buffer; a failed exchange leaves it as it was.
    if (*outcome == kExchangeEnded && rq.rd_buffer) {
      // Answer bytes 1 to 64 into elements 0 to 63; element 64 is never written.
      auto& rd = *rq.rd_buffer;
      const std::size_t n = std::min<std::size_t>(rd.size(), kReportSize - 1);
      std::copy_n(answer.begin() + 1, n, rd.begin());
    }
    // Last, with release order: a reader of 1 finds rd_buffer complete.
    rq.d->ReadRequestThreadResults.store(*outcome, std::memory_order_release);
  });
}

}  // namespace VexoLib
