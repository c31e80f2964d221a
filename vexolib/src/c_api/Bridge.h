// The object behind a vexo_bridge handle: a device object on a message window whose
// device-change messages it follows, the host's callbacks, and the programming run it watches.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "Guard.h"
#include "vexolib/DeviceMessageListener.h"
#include "vexolib/MessageLoop.h"
#include "vexolib/VexoDevice.h"
#include "vexolib/vexolib.h"

namespace VexoLib::capi {

template <class Function>
struct Callback {
  Function function = nullptr;
  void* user = nullptr;
};

// A programming run started through the handle, as its notifications tell it.
struct WatchedRun {
  vexo_progress_callback progress = nullptr;
  vexo_run_end_callback end = nullptr;
  void* user = nullptr;
  bool blockingCaller = false;  // vexo_bridge_program runs the loop until the end
  vexo_progress now{};
  bool ended = false;
  vexo_status outcome = VEXO_OK;
};

}  // namespace VexoLib::capi

struct vexo_bridge {
  vexo_bridge();
  ~vexo_bridge();
  vexo_bridge(const vexo_bridge&) = delete;
  vexo_bridge& operator=(const vexo_bridge&) = delete;
  vexo_bridge(vexo_bridge&&) = delete;
  vexo_bridge& operator=(vexo_bridge&&) = delete;

  [[nodiscard]] bool OnOwnerThread() const { return owner == std::this_thread::get_id(); }
  // A run started through this handle whose end has not been announced yet.
  [[nodiscard]] bool RunUnderWay() const { return run && !run->ended; }

  const std::thread::id owner = std::this_thread::get_id();
  // Destroyed in reverse: the listener lets go of the window before the device object goes.
  VexoLib::VexoDevice device;
  VexoLib::MessageWindow window;
  VexoLib::DeviceMessageListener listener;

  VexoLib::capi::Callback<vexo_status_callback> onStatus;
  VexoLib::capi::Callback<vexo_message_callback> onMessage;
  VexoLib::capi::Callback<vexo_notification_callback> onNotification;
  std::shared_ptr<VexoLib::capi::WatchedRun> run;
  bool imageLoaded = false;
  std::string loadProblem;

 private:
  // The device object's events, on the owner's thread; none lets an exception out, which
  // would stop the update timer for good.
  void OnStatus(VexoLib::Component& sender, const VexoLib::DeviceStatusEventArgs& e) noexcept;
  void OnMessage(VexoLib::Component& sender, const VexoLib::MessageReceivedEventArgs& e) noexcept;
  void OnNotification(VexoLib::Component& sender, const VexoLib::NewNotificationEventArgs& e) noexcept;
};

namespace VexoLib::capi {

// Runs `body` on the bridge once it is known to be there and on its own thread.
template <class Body>
vexo_status OnBridge(vexo_bridge* bridge, Body&& body) noexcept {
  return Guarded([&]() -> vexo_status {
    if (bridge == nullptr) return VEXO_E_INVALID_ARGUMENT;
    if (!bridge->OnOwnerThread()) return VEXO_E_WRONG_THREAD;
    return body(*bridge);
  });
}

// What a notification tells the run the handle watches; calls the host's progress and end
// callbacks. Touches nothing after the end callback, which may start the next run.
void Follow(vexo_bridge& bridge, std::int32_t source, std::int32_t code);

}  // namespace VexoLib::capi
