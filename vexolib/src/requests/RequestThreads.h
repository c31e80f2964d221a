// The thread bodies of the write and read requests.
#pragma once

#include <memory>
#include <string>

#include "../../platform/Platform.h"
#include "../DeviceState.h"

namespace VexoLib {

// Everything a request's thread reads, fixed on the host's thread before the thread starts:
// no thread reads a buffer or a record that the host may be changing or dropping meanwhile.
struct Request {
  VexoDevice::State* d;
  platform::HidReport report;  // byte 0 the report ID 0, bytes 1 to 64 the message
  std::string path;            // the device path at the start
  ByteArray rd_buffer;         // where a read's answer goes
};

void WriteRequestThreadStart(const Request& rq, Run& run);
void ReadRequestThreadStart(const Request& rq, Run& run);

}  // namespace VexoLib
