// The device object's private operations, one concern per source file.
#pragma once

#include <cstdint>
#include <string>

#include "../platform/Platform.h"
#include "DeviceState.h"

namespace VexoLib {

using State = VexoDevice::State;

// Discovery.cpp: non-zero when a HID interface whose first hardware ID contains device_id was
// found; its detail record is then in DetailedInterfaceDataStructure.
std::int32_t CheckIfPresentAndGetUSBDevicePath(State& d);
// The match itself: whether the interface's first hardware ID, lower-cased by invariant rules,
// contains `wantedLower` (an identifier lower-cased the same way). No IDs: the empty one.
bool FirstHardwareIdContains(const platform::HidInterface& iface, const std::string& wantedLower);

// TargetQuery.cpp: asks the device at `path` for its firmware version and run mode.
struct TargetInfo {
  std::int32_t lastError = 0;  // the DevLastErr code the query leaves: 0, 1, 2, 3 or 4
  bool busy = false;           // an open found the device held by another process's run
  bool answered = false;       // the answer carried the target-information code
  std::string version;         // when answered
  std::int32_t runMode = -1;   // when answered
};
TargetInfo QueryTargetInfo(const std::string& path);
// The query for the device object's path: stores fw_version and RunMode of a valid answer and
// the error code; true when DevLastErr is still 0 at the end.
bool GetTargetInfo(State& d);

// DeviceOpen.cpp: opens the device path for writing, then for reading, and closes both; None
// when both opened, else the first failure.
platform::HidOpenError TestOpen(const std::string& path);
// The record's path; empty when there is none.
std::string PathOf(const DevicePathRecord& record);
inline platform::HidOpenError TestOpen(const DevicePathRecord& record) {
  return TestOpen(PathOf(record));
}

// Lifecycle.cpp: the attach decision of Init, and the hooks.
enum class Decision { NotFound, CannotOpen, NoAnswer, WrongMode, Attached };
// For a device that was found and opened, once its target query has run: `queryOk` is the
// query's result, `runMode` the run mode it left (-1 when none was ever reported).
Decision DecideAfterQuery(bool queryOk, std::int32_t runMode);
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
