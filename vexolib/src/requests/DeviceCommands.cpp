// The three device commands: each fills the message and runs one blocking exchange, once the
// update timer counts the device as attached.
#include <algorithm>

#include "../DeviceOps.h"
#include "RequestStart.h"

namespace VexoLib {

namespace {

enum : std::uint8_t { kPing = 0x99, kTiloMessage = 0x34, kTiloBye = 0x35 };

Message CommandMessage(std::uint8_t code, std::uint8_t argument) {
  Message m{};
  m.fill(0xFF);
  m[0] = code;
  m[1] = argument;
  return m;
}

// The message goes into the array wr_buffer refers to, as the host sees it afterwards, but no
// further than that array's end; the exchange sends the whole message whatever its length.
platform::HidReport Place(State& d, const Message& message) {
  if (d.wr_buffer) {
    auto& wr = *d.wr_buffer;
    std::copy_n(message.begin(), std::min(wr.size(), message.size()), wr.begin());
  }
  return ReportFrom(message);
}

}  // namespace

// Each is true only when its exchange completed: the report went out, and for UpdateTilo the
// answer came back.
bool VexoDevice::Ping() {
  if (!d_->is_device_attached) return false;
  return StartRequest(*d_, RequestKind::Write, Place(*d_, CommandMessage(kPing, 0x00)), true)
      .Completed();
}

bool VexoDevice::UpdateTilo() {
  if (!d_->is_device_attached) return false;
  return StartRequest(*d_, RequestKind::Read, Place(*d_, CommandMessage(kTiloMessage, 0xFF)),
                       true)
      .Completed();
}

bool VexoDevice::TiloBye() {
  if (!d_->is_device_attached) return false;
  return StartRequest(*d_, RequestKind::Write, Place(*d_, CommandMessage(kTiloBye, 0xFF)),
                       true)
      .Completed();
}

}  // namespace VexoLib
