// The device object's private operations, one concern per source file.
#pragma once

#include <cstdint>
#include <string>

#include "DeviceState.h"

namespace VexoLib {

using State = VexoDevice::State;

// Discovery.cpp: non-zero when a HID interface whose first hardware ID contains device_id was
// found; its detail record is then in DetailedInterfaceDataStructure.
std::int32_t CheckIfPresentAndGetUSBDevicePath(State& d);

// TargetQuery.cpp: asks the device for its firmware version and run mode; true when
// DevLastErr is still 0 at the end.
bool GetTargetInfo(State& d);

// DeviceOpen.cpp: opens the device path for writing, then for reading, and closes both; None
// when both opened, else the first failure.
platform::HidOpenError TestOpen(const DevicePathRecord& record);
// The record's path; empty when there is none.
std::string PathOf(const DevicePathRecord& record);

// Lifecycle.cpp
void DeviceRemoved(State& d);
void DeviceAttached(State& d);

// Supervision.cpp: the worker's creation (constructors) and the worker and timer start (Init).
void InitializeComponent(State& d);
void StartSupervision(State& d);

// DeviceChange.cpp: subscribes the parent window to the arrival and removal of HID interfaces.
void RegisterForDeviceNotifications(State& d);

// MessageBox.cpp: the modal box of background errors: the text alone, no caption, OK.
void ShowErrorMessage(const std::string& text);

}  // namespace VexoLib

namespace VexoLib {

inline constexpr std::int32_t kPacketSize = 64;

// UpdateTimer.cpp: stops the update timer for good (destruction).
void StopUpdateTimer(State& d);

// Abandons what still runs, cancelling its transfers, and waits until each run's thread has
// finished (destruction).
inline void AbandonRuns(State& d) { d.runs.AbandonAll(); }

// For the events raised from the library's own code paths (the update timer).
struct DeviceAccess {
  static void RaiseDeviceStatusChanged(State& d, std::int32_t status) {
    d.self->raise_OnDeviceStatusChanged(*d.self, DeviceStatusEventArgs(status));
  }
  static void RaiseMessageReceived(State& d, const MessageReceivedEventArgs& e) {
    d.self->raise_OnMessageReceived(*d.self, e);
  }
  static void RaiseNewNotification(State& d, std::int32_t source, std::int32_t code) {
    d.self->raise_OnNewNotification(*d.self, NewNotificationEventArgs(source, code));
  }
  static State& Of(VexoDevice& device) { return *device.d_; }
};

}  // namespace VexoLib

namespace VexoLib {
// Supervision.cpp
void ApplicationProcess(State& d);
// UpdateTimer.cpp: creates the 100 ms update timer on the calling thread and enables it.
void StartUpdateTimer(State& d);
}  // namespace VexoLib
