// The write and read threads: each opens its own handles, makes its transfers with a time-out,
// closes everything and then stores its outcome, the read thread after filling rd_buffer with
// an answer. An exchange that did not happen never counts as ended: a device that cannot be
// opened or a transfer that fails at once gives the failure code of the step it stopped at,
// as a time-out there would. After an abandonment a thread stops at its next step and stores
// nothing.
#include "RequestThreads.h"

#include <algorithm>
#include <optional>

#include "../Codes.h"
#include "../hid/TracedHid.h"
#include "../runs/RunFields.h"

namespace VexoLib {

using namespace codes;
using platform::HidAccess;
using platform::HidOpenError;
using platform::HidReport;
using platform::HidUse;
using platform::TransferResult;

namespace {

// nullopt: abandoned, stop without a store.
std::optional<std::uint8_t> Write(const Request& rq, Run& run) {
  auto device = hid::Open(rq.path, HidAccess::Write, HidUse::Transfers);
  if (device.error != HidOpenError::None) return kWriteFailed;
  const TrackedDevice tracked(run, device.device ? device.device->Platform() : nullptr);

  const TransferResult written =
      device.device->Write(rq.report, run.WaitMs(kWriteRequestWaitMs));
  if (run.Abandoned()) return std::nullopt;
  return written == TransferResult::Done ? kWriteEnded : kWriteFailed;
}

// `answer` receives the device's answer when the outcome is kReadEnded.
std::optional<std::uint8_t> Exchange(const Request& rq, Run& run, HidReport& answer) {
  // Both handles first: a request whose answer could not be read is not sent at all.
  auto writing = hid::Open(rq.path, HidAccess::Write, HidUse::Transfers);
  auto reading = hid::Open(rq.path, HidAccess::Read, HidUse::Transfers);
  if (writing.error != HidOpenError::None || reading.error != HidOpenError::None) {
    return kRequestNotSent;
  }
  // The read handle closes first, then the write handle; each is untracked before it closes.
  const TrackedDevice trackedWrite(run, writing.device->Platform());
  const TrackedDevice trackedRead(run, reading.device->Platform());

  const TransferResult written =
      writing.device->Write(rq.report, run.WaitMs(kReadRequestWaitMs));
  if (run.Abandoned()) return std::nullopt;
  if (written != TransferResult::Done) return kRequestNotSent;

  const TransferResult read = reading.device->Read(answer, run.WaitMs(kReadRequestWaitMs));
  if (run.Abandoned()) return std::nullopt;
  return read == TransferResult::Done ? kReadEnded : kAnswerMissing;
}

}  // namespace

void WriteRequestThreadStart(const Request& rq, Run& run) {
  const auto outcome = Write(rq, run);  // the handle is closed when it returns
  if (outcome) runs::End(*rq.d, run, *outcome);
}

void ReadRequestThreadStart(const Request& rq, Run& run) {
  HidReport answer{};
  const auto outcome = Exchange(rq, run, answer);
  if (!outcome) return;
  runs::End(*rq.d, run, *outcome, [&] {
    // Only an answer reaches rd_buffer; a failed exchange leaves it as it was.
    if (*outcome == kReadEnded && rq.rd_buffer) {
      // Answer bytes 1 to 64 into elements 0 to 63; element 64 is never written.
      auto& rd = *rq.rd_buffer;
      const std::size_t n = std::min<std::size_t>(rd.size(), platform::kHidReportSize - 1);
      std::copy_n(answer.begin() + 1, n, rd.begin());
    }
  });
}

}  // namespace VexoLib
