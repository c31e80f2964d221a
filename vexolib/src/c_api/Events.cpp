// The host's callbacks for the device object's events, and its text sink.
#include <string>
#include <string_view>

#include "Bridge.h"

using VexoLib::capi::OnBridge;

extern "C" {

// Callback and user pointer are replaced together, so one never runs with the other's predecessor.
// A null callback turns the event off, since OnStatus tests for it.
vexo_status vexo_bridge_on_status(vexo_bridge* bridge, vexo_status_callback callback, void* user) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    b.onStatus = {callback, user};
    return VEXO_OK;
  });
}

vexo_status vexo_bridge_on_message(vexo_bridge* bridge, vexo_message_callback callback, void* user) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    b.onMessage = {callback, user};
    return VEXO_OK;
  });
}

// A null callback silences only the host: OnNotification calls Follow before it looks here, so a
// watched run still advances.
vexo_status vexo_bridge_on_notification(vexo_bridge* bridge, vexo_notification_callback callback,
                                        void* user) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    b.onNotification = {callback, user};
    return VEXO_OK;
  });
}

vexo_status vexo_bridge_set_text_sink(vexo_bridge* bridge, vexo_text_callback callback, void* user) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    // An empty sink takes the old one's place, as the lambda below would call a null pointer.
    if (callback == nullptr) {
      b.device.SetTextSink({});
      return VEXO_OK;
    }
    // Captured by value, because the sink outlives this call's parameters.
    b.device.SetTextSink([callback, user](VexoLib::TextKind kind, std::string_view text) {
      // NUL-terminated for the host: a view's text need not be.
      const std::string copy(text);
      const VexoLib::capi::CallbackScope scope;
      callback(kind == VexoLib::TextKind::ParseError ? VEXO_TEXT_PARSE_ERROR : VEXO_TEXT_DIAGNOSTIC,
               copy.c_str(), copy.size(), user);
    });
    return VEXO_OK;
  });
}

}  // extern "C"
