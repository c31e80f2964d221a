// 64-byte message exchanges with the bridge: a write request, or a read request that also
// collects the answer. The blocking forms tell the exchange's own outcome, a write that did
// not go out included.
#include <algorithm>

#include "Bridge.h"
#include "StartStatus.h"
#include "Codes.h"
#include "DeviceOps.h"
#include "requests/RequestStart.h"

using VexoLib::capi::OnBridge;

namespace {

static_assert(VEXO_MESSAGE_SIZE == VexoLib::kPacketSize);
static_assert(VEXO_EXCHANGE_OUTCOME_BASE + VexoLib::kReadNoAnswer == VEXO_E_NO_ANSWER &&
              VEXO_EXCHANGE_OUTCOME_BASE + VexoLib::kReadNotSent == VEXO_E_NOT_SENT &&
              VEXO_EXCHANGE_OUTCOME_BASE + VexoLib::kReadGivenUp == VEXO_E_GIVEN_UP);

vexo_status StatusOf(const VexoLib::RequestStarted& started, VexoLib::RequestKind kind) {
  using namespace VexoLib::codes;
  if (const vexo_status status = VexoLib::capi::StartStatus(started.code, VEXO_E_GIVEN_UP); status != VEXO_OK) {
    return status;
  }
  if (!started.outcome) return VEXO_OK;  // started without waiting
  if (kind == VexoLib::RequestKind::Write) {
    return *started.outcome == kWriteEnded ? VEXO_OK : VEXO_E_NOT_SENT;
  }
  if (*started.outcome == kReadEnded) return VEXO_OK;
  return static_cast<vexo_status>(VEXO_EXCHANGE_OUTCOME_BASE + *started.outcome);
}

vexo_status Exchange(vexo_bridge& b, VexoLib::RequestKind kind, const uint8_t* message, size_t size,
                     bool blocking) {
  if (size > VEXO_MESSAGE_SIZE || (message == nullptr && size != 0)) return VEXO_E_INVALID_ARGUMENT;
  VexoLib::Message bytes{};
  if (size != 0) std::copy_n(message, size, bytes.begin());
  VexoLib::State& d = VexoLib::DeviceAccess::Of(b.device);
  return StatusOf(VexoLib::StartRequest(d, kind, VexoLib::ReportFrom(bytes), blocking), kind);
}

}  // namespace

extern "C" {

vexo_status vexo_bridge_write_request(vexo_bridge* bridge, const uint8_t* message, size_t size,
                                      int blocking) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    return Exchange(b, VexoLib::RequestKind::Write, message, size, blocking != 0);
  });
}

vexo_status vexo_bridge_read_request(vexo_bridge* bridge, const uint8_t* message, size_t size,
                                     int blocking, uint8_t* answer, size_t answer_size) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    if (blocking != 0 && answer == nullptr) return VEXO_E_INVALID_ARGUMENT;
    if (blocking != 0 && answer_size < VEXO_MESSAGE_SIZE) return VEXO_E_BUFFER_TOO_SMALL;
    const vexo_status status = Exchange(b, VexoLib::RequestKind::Read, message, size, blocking != 0);
    if (status != VEXO_OK || blocking == 0) return status;
    // The read thread filled the array before it published its outcome.
    const auto answered = b.device.RD_PACKET();
    std::copy_n(answered->begin(), VEXO_MESSAGE_SIZE, answer);
    return VEXO_OK;
  });
}

}  // extern "C"
