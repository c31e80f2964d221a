// The thread bodies of the write and read requests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "../DeviceState.h"
#include "../io/Transfer.h"
#include "ExchangeRun.h"

namespace VexoLib {

// Outcome codes the threads store. An exchange that did not happen never counts as ended:
// a device that cannot be opened or a transfer that fails at once gives the failure code of
// the step it stopped at, as a time-out there would.
enum : std::uint8_t {
  kExchangeEnded = 1,    // the report went out (read kind: and the answer is in rd_buffer)
  kWriteFailed = 2,      // write kind: the report did not go out
  kAnswerMissing = 2,    // read kind: the request went out, no answer came
  kRequestNotSent = 3,   // read kind: the request did not go out
};

// Everything a request's thread reads, fixed on the host's thread before the thread starts:
// no thread reads a buffer or a record that the host may be changing or dropping meanwhile.
struct ExchangeRequest {
  VexoDevice::State* d;
  std::shared_ptr<ExchangeRun> run;
  Report report;          // byte 0 the report ID 0, bytes 1 to 64 the message
  std::u16string path;    // the device path at the start
  ByteArray rd_buffer;    // where a read's answer goes
};

void WriteRequestThreadStart(const ExchangeRequest& rq);
void ReadRequestThreadStart(const ExchangeRequest& rq);

}  // namespace VexoLib
