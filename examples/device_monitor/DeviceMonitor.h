// A windowed host of the device library, without a window system: a message window receives
// the device-change messages, a listener passes them to DeviceChange, and the message loop
// dispatches them and the update timer's ticks. Every event is printed as it comes.
#pragma once

#include <functional>
#include <ostream>

#include <vexolib/DeviceMessageListener.h>
#include <vexolib/MessageLoop.h>
#include <vexolib/VexoDevice.h>

class DeviceMonitor {
 public:
  // Create it on the thread that will call Run: the window and the timer belong to it.
  explicit DeviceMonitor(std::ostream& out);

  // Initialises the device with the monitor's window and runs `loop` until RequestQuit: the
  // library's own message loop, or a host's loop that pumps the library's (see
  // examples/glib_monitor). Returns what `loop` returned.
  int Run(const std::function<int()>& loop = VexoLib::RunMessageLoop);
  // Ends Run once the messages before it are handled; allowed from any thread.
  void RequestQuit();

 private:
  void OnStatusChanged(VexoLib::Component& sender, const VexoLib::DeviceStatusEventArgs& e);
  void OnMessageReceived(VexoLib::Component& sender, const VexoLib::MessageReceivedEventArgs& e);
  // Sends the target-information request as a host message; the answer comes back as an
  // OnMessageReceived event.
  void AskForTargetInformation();

  std::ostream& out_;
  VexoLib::MessageWindow window_;
  VexoLib::VexoDevice device_;
  VexoLib::DeviceMessageListener listener_;
  bool asked_ = false;  // once per attachment
};
