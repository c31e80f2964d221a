// OpenHid: one descriptor per handle, because hidraw queues an input report for each
// descriptor open when the report arrives. How a handle is used changes nothing here.
#include <fcntl.h>

#include "../common/OwnClaims.h"
#include "ClaimLock.h"
#include "HidrawDevice.h"
#include "NodeOpen.h"

namespace VexoLib::platform {

HidOpened OpenHid(const std::string& path, HidAccess access, HidUse /*use*/) {
  auto node = linux_backend::OpenNode(path, access == HidAccess::Read ? O_RDONLY : O_WRONLY);
  if (node.error != HidOpenError::None) return {nullptr, node.error};
  // This process's own claims leave its own opens alone.
  if (!own_claims::Holds(path) && linux_backend::HeldByAClaim(node.fd.Get())) {
    return {nullptr, HidOpenError::Busy};
  }
  return {linux_backend::MakeHidDevice(std::move(node.fd)), HidOpenError::None};
}

}  // namespace VexoLib::platform
