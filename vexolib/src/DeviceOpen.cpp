// The test open of Init and DeviceChange: the device path opened for writing, then for
// reading, and both closed again.
#include "../platform/Platform.h"
#include "DeviceOps.h"
#include "hid/TracedHid.h"

namespace VexoLib {

using platform::HidAccess;
using platform::HidOpenError;
using platform::HidUse;

std::string PathOf(const DevicePathRecord& record) { return record ? *record : std::string(); }

HidOpenError TestOpen(const std::string& path) {
  auto write = hid::Open(path, HidAccess::Write, HidUse::Probe);
  if (write.error != HidOpenError::None) return write.error;
  auto read = hid::Open(path, HidAccess::Read, HidUse::Probe);
  if (read.error != HidOpenError::None) return read.error;
  // The write handle closes first, then the read handle.
  write.device.reset();
  read.device.reset();
  return HidOpenError::None;
}

}  // namespace VexoLib
