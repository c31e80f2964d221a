// The steps of one update (UpdateVexo), written for any device type with the device object's
// four calls, so that a test can take the flow down every path of its table with a device
// that records what it was asked. The program uses VexoLib::VexoDevice.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "HexCode.h"
#include "console/Console.h"
#include "process/UninterruptibleSection.h"
#include "vexolib/VexoDevice.h"

namespace TiloUpdate {

using Process::UninterruptibleSection;

inline constexpr const char* kDeviceId = VexoLib::kVexoDeviceId;
inline constexpr const char* kInUseNotice = "the bridge is in use by another program";

// What the programming run's notice says, from the moment the run begins.
UninterruptibleSection::Notice RemainingRunNotice();

namespace steps {

// Steps of the update that may raise; the result by the same table as UpdateVexo. The
// programming run opens `programming`, which the caller closes once the device is let go.
template <class Device>
int Update(Console& console, Device& device, std::optional<UninterruptibleSection>& programming) {
  if (!device.Init(kDeviceId, nullptr)) {
    console.WriteLine("DEVICE NOT FOUND");
    // The dialogue's line is the same for every reason; this one is worth telling apart.
    if (device.IsDeviceInUse()) console.WriteNotice(kInUseNotice);
    return 1;
  }
  console.WriteLine("UPDATE IN PROGRESS...");
  // An image that does not load is a failed update; the loader has told why.
  if (!device.OpenTiloHEXFile(HexCode::Lines)) {
    console.WriteLine("UPDATE ERROR");
    return -2;
  }
  // Stopped half-way, the run would leave the unit erased or half-written.
  programming.emplace(RemainingRunNotice());
  if (device.TiloProgram(true) == 0) {
    console.WriteLine("UPDATE COMPLETED");
    return 0;
  }
  console.WriteLine("UPDATE ERROR");
  // Another program's run took the bridge after Init: nothing was sent to the unit.
  if (device.IsDeviceInUse()) console.WriteNotice(kInUseNotice);
  return -2;
}

// 1 device not found, 0 completed, -2 programming failed, -1 an error was raised; Final on
// every way out once the device object exists, after the result line.
template <class Device>
int UpdateVexo(Console& console) {
  // Made first, so that it closes last: an interruption held during the run takes effect after
  // the result line and Final.
  std::optional<UninterruptibleSection> programming;
  std::unique_ptr<Device> device;
  struct FinalOnExit {
    std::unique_ptr<Device>& device;
    explicit FinalOnExit(std::unique_ptr<Device>& owned) : device(owned) {}
    FinalOnExit(const FinalOnExit&) = delete;
    FinalOnExit& operator=(const FinalOnExit&) = delete;
    ~FinalOnExit() {
      if (!device) return;
      try {
        device->Final();
      } catch (...) {  // NOLINT(bugprone-empty-catch)
        // Final's result is ignored, and so is anything it raises: the update has been told.
      }
    }
  } finalOnExit{device};

  try {
    device = std::make_unique<Device>();
    return Update(console, *device, programming);
  } catch (const std::exception& e) {
    console.WriteLine(std::string("ERROR (") + e.what() + ")");
  } catch (...) {
    console.WriteLine("ERROR (unknown error)");
  }
  return -1;
}

}  // namespace steps
}  // namespace TiloUpdate
