// Report exchanges: WriteRequest and ReadRequest start a run for one exchange (runs/RunStart.h)
// and, when blocking, wait for it.
#include <algorithm>

#include "Codes.h"
#include "DeviceOps.h"
#include "requests/RequestStart.h"
#include "requests/RequestThreads.h"
#include "runs/RunStart.h"

namespace VexoLib {

using namespace codes;

// Byte 0, the report ID, stays 0 and the data starts at byte 1. A 3-byte array fills bytes 1 to 3
// and leaves the rest 0; a null array gives an all-zero report, and bytes beyond kPacketSize are
// dropped.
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
  return code == kStarted && outcome == kWriteEnded;  // kReadEnded for a read: both 1
}

RequestStarted StartRequest(State& d, RequestKind kind, const platform::HidReport& report,
                            bool blocking) {
  // Completed tests one value for both kinds, which holds only while these two codes are equal.
  static_assert(std::uint8_t{kWriteEnded} == std::uint8_t{kReadEnded});
  const bool write = kind == RequestKind::Write;
  runs::RunStart start{write ? RunKind::Write : RunKind::Read, blocking, {}, {}};
  // What the thread reads is fixed here, on the host's thread, before the thread starts.
  Request rq{&d, report, PathOf(d.DetailedInterfaceDataStructure), d.rd_buffer};
  // The body owns the request, because a non-blocking start returns while the thread may still be
  // reading it.
  start.body = [rq = std::move(rq), write](const std::shared_ptr<Run>& run) {
    if (write) {
      WriteRequestThreadStart(rq, *run);
    } else {
      ReadRequestThreadStart(rq, *run);
    }
  };
  const runs::Started started = runs::Start(d, std::move(start));
  return {started.code, started.outcome};
}

// Gives back the start code alone; the exchange's outcome is dropped here.
std::int32_t VexoDevice::WriteRequest(bool blocking) {
  return StartRequest(*d_, RequestKind::Write, ReportFrom(d_->wr_buffer), blocking).code;
}

// A read sends a report too, also built from wr_buffer.
std::int32_t VexoDevice::ReadRequest(bool blocking) {
  return StartRequest(*d_, RequestKind::Read, ReportFrom(d_->wr_buffer), blocking).code;
}

// With no read since Init the answer is the same as for one under way. A recorded outcome wins
// over abandonment, so a read counts as given up only if it was abandoned without one.
std::int32_t VexoDevice::ReadRequestOutcome() const {
  const auto run = d_->lastReadRequest.Get();
  if (!run) return kReadUnderWay;
  if (const auto outcome = run->Outcome()) return *outcome;
  return run->Abandoned() ? kReadGivenUp : kReadUnderWay;
}

}  // namespace VexoLib
