// Attaches to an existing window and calls a worker on the device-change events that matter:
// DBT_DEVICEARRIVAL, DBT_DEVICEREMOVEPENDING, DBT_DEVICEREMOVECOMPLETE and DBT_CONFIGCHANGED of
// WM_DEVICECHANGE. Every message first goes to the window's own procedure, as before; the
// worker runs after it, on the window's thread.
//
//   VexoLib::MessageWindow window;
//   VexoLib::DeviceMessageListener listener(window.Handle(), [&] { device.DeviceChange(); });
//   device.Init("Vid_04d8&Pid_f1c5", window.Handle());
#pragma once

#include <memory>

#include "DeviceEvents.h"
#include "Export.h"
#include "VexoDevice.h"

namespace VexoLib {

class VEXOLIB_API DeviceMessageListener {
 public:
  // Throws std::invalid_argument when `fn` is empty or `form` is no window.
  DeviceMessageListener(WindowHandle form, DeviceMessageWorker fn);
  // Detaches: the worker is not called again and the window's own procedure stays in place.
  ~DeviceMessageListener();
  DeviceMessageListener(const DeviceMessageListener&) = delete;
  DeviceMessageListener& operator=(const DeviceMessageListener&) = delete;

  struct Attachment;  // what the window's procedure holds while it is attached

 private:
  WindowHandle window_;
  std::shared_ptr<Attachment> attachment_;
};

// Has `window` receive the device-change messages of HID interfaces as they come and go, as Init
// does for its parent window, without a device object: for a host that waits for bridges to
// arrive. False when the system refuses (a null window). The subscription lasts as long as the
// window.
VEXOLIB_API bool FollowHidChanges(WindowHandle window);

}  // namespace VexoLib
