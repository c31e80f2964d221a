// The device object's event data and handler types.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ComponentModel.h"
#include "EventHandler.h"
#include "Export.h"

namespace VexoLib {

// Status codes of OnDeviceStatusChanged.
inline constexpr std::int32_t kStatusAttached = 1;         // attached, application mode
inline constexpr std::int32_t kStatusAttachedOtherMode = -1;
inline constexpr std::int32_t kStatusDetached = 0;

class VEXOLIB_API DeviceStatusEventArgs : public EventArgs {
 public:
  DeviceStatusEventArgs();
  explicit DeviceStatusEventArgs(std::int32_t value);
  [[nodiscard]] std::int32_t StatusCode() const;

 private:
  std::int32_t status_code;
};

// Sources of OnNewNotification.
inline constexpr std::int32_t kNotificationSourceProgramming = 2;  // code: the per-cent
// The end of a programming run started with TiloProgram(false), once per run; code: how it
// ended, as the run itself recorded it.
inline constexpr std::int32_t kNotificationSourceProgrammingEnded = 3;
inline constexpr std::int32_t kProgrammingCompleted = 1;
inline constexpr std::int32_t kProgrammingFailed = 2;
inline constexpr std::int32_t kProgrammingAbandoned = 7;  // given up by the device object's end
// The phases a programming run reaches, each once and in order (also one that lasted less than
// a tick); code: one of the phases below.
inline constexpr std::int32_t kNotificationSourceProgrammingPhase = 4;
inline constexpr std::int32_t kPhaseUpdateRequest = 1;  // the update request, then its 5 s pause
inline constexpr std::int32_t kPhaseErase = 2;          // the erase, until the unit answers
inline constexpr std::int32_t kPhaseErasePause = 3;     // erased: the 5 s pause after it
inline constexpr std::int32_t kPhaseProgramming = 4;    // the program packets
inline constexpr std::int32_t kPhaseClosing = 5;        // the last program complete
// Program packets the unit has answered in the running run, once per change (at most once a
// tick); code: their number. With the packets the image holds, a host's progress moves with
// the packets sent, where source 2 counts packet positions, blank ones included.
inline constexpr std::int32_t kNotificationSourceProgrammingPackets = 5;

class VEXOLIB_API NewNotificationEventArgs : public EventArgs {
 public:
  NewNotificationEventArgs(std::int32_t source, std::int32_t code);
  // The array itself: element 0 the source, element 1 the code.
  [[nodiscard]] const std::shared_ptr<std::array<std::int32_t, 2>>& Notification() const;

 private:
  std::shared_ptr<std::array<std::int32_t, 2>> notification;
};

class VEXOLIB_API MessageReceivedEventArgs : public EventArgs {
 public:
  static constexpr std::size_t kMessageSize = 64;
  // Both copy the first 64 bytes of `msg` into a new array; shorter input is padded with 0.
  explicit MessageReceivedEventArgs(const std::vector<std::uint8_t>& msg);
  explicit MessageReceivedEventArgs(const std::uint8_t* msg);
  // The array itself, not a copy.
  [[nodiscard]] const std::shared_ptr<std::vector<std::uint8_t>>& Message() const;

 private:
  std::shared_ptr<std::vector<std::uint8_t>> message;
};

using DeviceStatusEventHandler = EventHandler<DeviceStatusEventArgs>;
using NewNotificationEventHandler = EventHandler<NewNotificationEventArgs>;
using MessageReceivedEventHandler = EventHandler<MessageReceivedEventArgs>;

// Called by a device-message listener on the device-change events that matter.
using DeviceMessageWorker = std::function<void()>;

}  // namespace VexoLib
