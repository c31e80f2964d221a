// Opening and closing a bridge, its facts, and the device object's events as the host's
// callbacks.
#include "Bridge.h"

#include <memory>

#include "Codes.h"
#include "DeviceOps.h"

using VexoLib::capi::CallbackScope;
using VexoLib::capi::OnBridge;

vexo_bridge::vexo_bridge() : listener(window.Handle(), [this] { device.DeviceChange(); }) {
  device.add_OnDeviceStatusChanged({this, &vexo_bridge::OnStatus});
  device.add_OnMessageReceived({this, &vexo_bridge::OnMessage});
  device.add_OnNewNotification({this, &vexo_bridge::OnNotification});
}

vexo_bridge::~vexo_bridge() {
  try {
    device.Final();
    // The members the handlers use go before the device object does.
    device.remove_OnDeviceStatusChanged({this, &vexo_bridge::OnStatus});
    device.remove_OnMessageReceived({this, &vexo_bridge::OnMessage});
    device.remove_OnNewNotification({this, &vexo_bridge::OnNotification});
  } catch (...) {  // NOLINT(bugprone-empty-catch): the destruction that follows gives up the rest
  }
}

void vexo_bridge::OnStatus(VexoLib::Component& /*sender*/, const VexoLib::DeviceStatusEventArgs& e) noexcept {
  if (onStatus.function == nullptr) return;
  const CallbackScope scope;
  onStatus.function(e.StatusCode(), onStatus.user);
}

void vexo_bridge::OnMessage(VexoLib::Component& /*sender*/, const VexoLib::MessageReceivedEventArgs& e) noexcept {
  if (onMessage.function == nullptr) return;
  const auto& message = *e.Message();
  const CallbackScope scope;
  onMessage.function(message.data(), message.size(), onMessage.user);
}

void vexo_bridge::OnNotification(VexoLib::Component& /*sender*/,
                                 const VexoLib::NewNotificationEventArgs& e) noexcept {
  try {
    const auto notification = *e.Notification();
    VexoLib::capi::Follow(*this, notification[0], notification[1]);
    if (onNotification.function == nullptr) return;
    const CallbackScope scope;
    onNotification.function(notification[0], notification[1], onNotification.user);
  } catch (...) {  // NOLINT(bugprone-empty-catch): see OnStatus
  }
}

namespace {

// Why Init took no bridge, from what it left in the device object.
vexo_status WhyNotAttached(VexoLib::VexoDevice& device) {
  const std::int32_t lastError = device.DeviceLastError();
  if (device.IsDeviceInUse()) return VEXO_E_IN_USE;
  if (lastError == VexoLib::codes::kNoError) return VEXO_E_NOT_FOUND;
  return static_cast<vexo_status>(VEXO_LAST_ERROR_BASE + lastError);
}

}  // namespace

extern "C" {

vexo_status vexo_bridge_open(const char* id, const char* path, vexo_bridge** bridge) {
  return VexoLib::capi::Guarded([&]() -> vexo_status {
    if (bridge == nullptr) return VEXO_E_INVALID_ARGUMENT;
    *bridge = nullptr;
    const std::string wanted = id == nullptr ? VEXO_DEFAULT_ID : id;
    // An empty identifier would match every HID device there is.
    if (wanted.empty() || (path != nullptr && *path == '\0')) return VEXO_E_INVALID_ARGUMENT;
    auto opened = std::make_unique<vexo_bridge>();
    const bool attached = path == nullptr
                              ? opened->device.Init(wanted, opened->window.Handle())
                              : opened->device.InitAt(wanted, path, opened->window.Handle());
    if (!attached) return WhyNotAttached(opened->device);
    *bridge = opened.release();
    return VEXO_OK;
  });
}

vexo_status vexo_bridge_close(vexo_bridge** bridge) {
  if (bridge == nullptr) return VEXO_E_INVALID_ARGUMENT;
  return OnBridge(*bridge, [&](vexo_bridge& b) {
    if (VexoLib::capi::InCallback()) return VEXO_E_IN_CALLBACK;
    *bridge = nullptr;
    delete &b;
    return VEXO_OK;
  });
}

vexo_status vexo_bridge_firmware_version(vexo_bridge* bridge, char* buffer, size_t size, size_t* needed) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    return VexoLib::capi::CopyText(b.device.FirmwareVersion(), buffer, size, needed);
  });
}

vexo_status vexo_bridge_run_mode(vexo_bridge* bridge, int32_t* run_mode) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    if (run_mode == nullptr) return VEXO_E_INVALID_ARGUMENT;
    // The answer's own run mode; the RunningMode property is the update timer's record of it.
    *run_mode = VexoLib::DeviceAccess::Of(b.device).RunMode;
    return VEXO_OK;
  });
}

}  // extern "C"
