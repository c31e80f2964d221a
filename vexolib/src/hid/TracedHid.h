// The device object's way to the HID devices: the seam's calls of part 1, each told to the
// trace when one is under way (TraceFile.h) and otherwise passed straight through. Nothing
// here changes what is sent, when, or what the caller gets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/Platform.h"

namespace VexoLib::hid {

// The interfaces that can be `wanted`: the backend may leave the others out (Platform.h).
std::vector<platform::HidInterface> Enumerate(const platform::HidWanted& wanted);
platform::HidIdentity Describe(const std::string& path);

// An open handle: the platform's, with its number in the trace.
class Device {
 public:
  Device(std::unique_ptr<platform::HidDevice> device, std::uint32_t handle);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  platform::TransferResult Write(const platform::HidReport& report, std::uint32_t timeoutMs);
  platform::TransferResult Read(platform::HidReport& report, std::uint32_t timeoutMs);
  // The platform's handle, for those who cancel its transfers.
  [[nodiscard]] platform::HidDevice* Platform() const { return device_.get(); }

 private:
  std::unique_ptr<platform::HidDevice> device_;
  std::uint32_t handle_;  // 0: not traced
};

struct Opened {
  std::unique_ptr<Device> device;  // set exactly when error is None
  platform::HidOpenError error = platform::HidOpenError::Failed;
};
Opened Open(const std::string& path, platform::HidAccess access, platform::HidUse use);

platform::HidClaimed Claim(const std::string& path);

// The host was told of a change of the HID devices (DeviceChange), for the trace.
void DeviceChangeTold();

}  // namespace VexoLib::hid
