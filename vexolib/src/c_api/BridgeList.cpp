// The bridges present, as a list the host reads and frees.
#include <memory>
#include <string>
#include <vector>

#include "Guard.h"
#include "vexolib/BridgeSurvey.h"

// Owns the texts that vexo_bridge_list_get points into. The vector is filled once, before the host
// gets the list, so those pointers hold until the list is freed.
struct vexo_bridge_list {
  std::vector<VexoLib::BridgeInfo> bridges;
  // Remembers which survey filled the list, because without an examination the state in an entry
  // is not reported.
  bool examined = false;
};

namespace {

// NoAnswer leaves by the break, so it shares the final return with a value outside the
// enumeration.
std::int32_t StateOf(VexoLib::BridgeState state) {
  switch (state) {
    case VexoLib::BridgeState::Attached:
      return VEXO_BRIDGE_ATTACHED;
    case VexoLib::BridgeState::OtherRunMode:
      return VEXO_BRIDGE_OTHER_RUN_MODE;
    case VexoLib::BridgeState::CannotOpen:
      return VEXO_BRIDGE_CANNOT_OPEN;
    case VexoLib::BridgeState::InUse:
      return VEXO_BRIDGE_IN_USE;
    case VexoLib::BridgeState::NoAnswer:
      break;
  }
  return VEXO_BRIDGE_NO_ANSWER;
}

}  // namespace

extern "C" {

vexo_status vexo_list_bridges(const char* id, int examine, vexo_bridge_list** list) {
  return VexoLib::capi::Guarded([&]() -> vexo_status {
    // Once this check has passed, the host's pointer is cleared, so a later failure leaves it null
    // and not stale.
    if (list == nullptr) return VEXO_E_INVALID_ARGUMENT;
    *list = nullptr;
    const std::string wanted = id == nullptr ? VEXO_DEFAULT_ID : id;
    // An empty identifier matches every HID device, and the examination would send the
    // target query to each of them.
    if (wanted.empty()) return VEXO_E_INVALID_ARGUMENT;
    // Held by the unique_ptr until release, so a survey that throws frees the half-made list
    // before Guarded turns the exception into a status.
    auto found = std::make_unique<vexo_bridge_list>();
    found->examined = examine != 0;
    found->bridges = found->examined ? VexoLib::ListBridges(wanted) : VexoLib::FindBridges(wanted);
    *list = found.release();
    return VEXO_OK;
  });
}

vexo_status vexo_bridge_list_count(const vexo_bridge_list* list, size_t* count) {
  if (list == nullptr || count == nullptr) return VEXO_E_INVALID_ARGUMENT;
  *count = list->bridges.size();
  return VEXO_OK;
}

// The facts borrow their texts from the list: a host that needs one after vexo_bridge_list_free
// must copy it. With three bridges, indexes 0 to 2 are accepted; an empty list refuses index 0
// too.
vexo_status vexo_bridge_list_get(const vexo_bridge_list* list, size_t index, vexo_bridge_facts* facts) {
  if (list == nullptr || facts == nullptr || index >= list->bridges.size()) {
    return VEXO_E_INVALID_ARGUMENT;
  }
  const VexoLib::BridgeInfo& bridge = list->bridges[index];
  *facts = vexo_bridge_facts{bridge.path.c_str(),
                             bridge.hardwareId.c_str(),
                             bridge.location.c_str(),
                             bridge.serialNumber.c_str(),
                             bridge.firmwareVersion.c_str(),
                             list->examined ? StateOf(bridge.state) : VEXO_BRIDGE_NOT_EXAMINED,
                             bridge.lastError,
                             bridge.queryError,
                             bridge.runMode};
  return VEXO_OK;
}

// Clears the host's pointer as well, so a second call with the same variable returns
// VEXO_E_INVALID_ARGUMENT and does not delete twice.
vexo_status vexo_bridge_list_free(vexo_bridge_list** list) {
  if (list == nullptr || *list == nullptr) return VEXO_E_INVALID_ARGUMENT;
  delete *list;
  *list = nullptr;
  return VEXO_OK;
}

}  // extern "C"
