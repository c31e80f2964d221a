/*
 * Prints the device's events and asks the bridge for its target information once per attachment.
 * The constructor connects the window, the listener and the event handlers; Run then brackets the
 * loop between Init and Final. A quit request travels as a message through the window, so PostQuit
 * is called by the window's handler and not by the requesting thread.
 */
#include "DeviceMonitor.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kVexoBridge = "Vid_04d8&Pid_f1c5";
constexpr std::uint32_t kQuitMessage = VexoLib::kWmApp;
constexpr std::uint8_t kTargetInformation = 0xCC;  // answered with version and run mode

}  // namespace

// Members are built in the order of their declaration: the window exists before the listener takes
// its handle, and the listener is destroyed before the device its callback uses.
DeviceMonitor::DeviceMonitor(std::ostream& out)
    : out_(out),
      window_([](VexoLib::WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
        if (msg == kQuitMessage) VexoLib::PostQuit(0);
        return std::intptr_t{0};
      }),
      listener_(window_.Handle(), [this] { device_.DeviceChange(); }) {
  device_.add_OnDeviceStatusChanged({this, &DeviceMonitor::OnStatusChanged});
  device_.add_OnMessageReceived({this, &DeviceMonitor::OnMessageReceived});
}

int DeviceMonitor::Run(const std::function<int()>& loop) {
  out_ << "Watching for the Vexo bridge (" << kVexoBridge << ").\n";
  if (device_.Init(kVexoBridge, window_.Handle())) {
    out_ << "Init: the bridge is attached.\n";
  } else {
    // The loop runs even so, since the bridge may be plugged in later.
    out_ << "Init: no usable bridge (DeviceLastError " << device_.DeviceLastError() << ").\n";
  }
  const int code = loop();
  device_.Final();
  return code;
}

void DeviceMonitor::RequestQuit() { window_.Post(kQuitMessage); }

void DeviceMonitor::OnStatusChanged(VexoLib::Component&, const VexoLib::DeviceStatusEventArgs& e) {
  switch (e.StatusCode()) {
    case VexoLib::kStatusAttached:
      // Announced twice on attachment: RunningMode reads 1 after the first, 0 after the second.
      out_ << "status 1: attached, running its application; firmware "
           << device_.FirmwareVersion() << ", RunningMode " << device_.RunningMode() << "\n";
      if (!asked_) {
        // The second status 1 of the same attachment finds this set and sends nothing; a
        // detachment clears it.
        asked_ = true;
        AskForTargetInformation();
      }
      break;
    case VexoLib::kStatusAttachedOtherMode:
      out_ << "status -1: attached in run mode " << device_.RunningMode() << "\n";
      break;
    default:
      out_ << "status " << e.StatusCode() << ": detached\n";
      asked_ = false;
      break;
  }
}

void DeviceMonitor::OnMessageReceived(VexoLib::Component&,
                                      const VexoLib::MessageReceivedEventArgs& e) {
  out_ << "message:";
  for (const std::uint8_t byte : *e.Message()) {
    // Room for a space, two digits and the terminating null: 0x0A becomes " 0a".
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", byte);
    out_ << hex;
  }
  out_ << "\n";
}

void DeviceMonitor::AskForTargetInformation() {
  const auto message = device_.WR_PACKET();  // the array itself: filled in place
  // Fill first, then set the code, or the fill would overwrite it.
  std::fill(message->begin(), message->end(), std::uint8_t{0xFF});
  (*message)[0] = kTargetInformation;
  // Not blocking: the answer arrives as an event at a later tick.
  if (device_.ReadRequest(false) != 0) out_ << "the request did not start\n";
}
