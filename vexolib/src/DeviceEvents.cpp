/*
 * Builds the arguments that event handlers receive; array payloads sit behind shared pointers, so
 * a handler can keep one after the arguments are gone.
 */
#include "vexolib/DeviceEvents.h"

#include <algorithm>

namespace VexoLib {

DeviceStatusEventArgs::DeviceStatusEventArgs() : status_code(0) {}
DeviceStatusEventArgs::DeviceStatusEventArgs(std::int32_t value) : status_code(value) {}
std::int32_t DeviceStatusEventArgs::StatusCode() const { return status_code; }

NewNotificationEventArgs::NewNotificationEventArgs(std::int32_t source, std::int32_t code)
    : notification(std::make_shared<std::array<std::int32_t, 2>>(
          std::array<std::int32_t, 2>{source, code})) {}
const std::shared_ptr<std::array<std::int32_t, 2>>& NewNotificationEventArgs::Notification()
    const {
  return notification;
}

MessageReceivedEventArgs::MessageReceivedEventArgs(const std::vector<std::uint8_t>& msg)
    : message(std::make_shared<std::vector<std::uint8_t>>(kMessageSize, 0)) {
  // The message has a fixed size: 3 bytes given fill the first 3 places and the rest stay 0, while
  // anything beyond kMessageSize is dropped.
  std::copy_n(msg.begin(), std::min(msg.size(), kMessageSize), message->begin());
}
MessageReceivedEventArgs::MessageReceivedEventArgs(const std::uint8_t* msg)
    : message(std::make_shared<std::vector<std::uint8_t>>(kMessageSize, 0)) {
  // No length comes with the pointer, so a non-null one must have kMessageSize readable bytes;
  // null gives all zeros.
  if (msg != nullptr) std::copy_n(msg, kMessageSize, message->begin());
}
const std::shared_ptr<std::vector<std::uint8_t>>& MessageReceivedEventArgs::Message() const {
  return message;
}

}  // namespace VexoLib
