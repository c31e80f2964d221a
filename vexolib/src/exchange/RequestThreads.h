// The thread bodies of the write and read requests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "../DeviceState.h"
#include "../io/Transfer.h"
#include "ExchangeRun.h"

namespace VexoLib {

// Outcome codes the threads store.
enum : std::uint8_t {
  kExchangeEnded = 1,
  kWriteTimedOut = 2,         // write kind: the write did not complete
  kAnswerTimedOut = 2,        // read kind: the request went out, the answer did not come
  kRequestWriteTimedOut = 3,  // read kind: the request write did not complete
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
