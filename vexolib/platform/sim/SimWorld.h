// The simulated platform as a test or the demo sets it up: emulated HID interfaces in the order
// discovery enumerates them, a clock, and what the library left behind (debugger output, message
// boxes, handle counts).
//
// One world exists at a time; the platform calls of the simulated backend act on it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Scheduler.h"
#include "VexoBridge.h"

namespace VexoLib::sim {

// One HID device interface as enumeration and opens see it.
struct InterfaceSpec {
  std::u16string devicePath;
  std::vector<std::u16string> hardwareIds;  // the hardware-ID property, first ID first
  // The device behind the path; without one every open is refused (as for a keyboard the
  // system holds).
  std::shared_ptr<emulator::VexoBridge> device;

  // Enumeration faults.
  bool hardwareIdUnreadable = false;
  std::optional<std::vector<std::uint8_t>> rawHardwareIdProperty;  // exact property bytes
  std::optional<std::uint32_t> reportedHardwareIdSize;  // what the size query claims
  std::optional<std::uint32_t> reportedDetailSize;      // what the detail size query claims
  bool detailFillFails = false;  // the detail call that should fill the record fails
};

// The identifiers of a Vexo device on USB, as the system's HID class presents them.
InterfaceSpec VexoInterface(std::shared_ptr<emulator::VexoBridge> device,
                            std::u16string path = u"\\\\?\\hid#vid_04d8&pid_f1c5#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
// Another HID device, with vendor and product given as four hex digits each.
InterfaceSpec OtherHidInterface(const std::u16string& vidPid, std::u16string path);

class World {
 public:
  using InterfaceId = std::uint32_t;

  explicit World(ClockMode mode = ClockMode::Virtual, double realScale = 1.0);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the platform calls act on; the process stops when there is none.
  static World& Current();

  // Adds an interface after those present; device-change windows are told of its arrival.
  InterfaceId Plug(InterfaceSpec spec);
  // Takes the interface off the bus: it is no longer enumerated, opens fail, and transfers on
  // handles already open fail with "device not connected".
  void Unplug(InterfaceId id);
  // The common case: a Vexo device with the given bridge model, plugged in.
  InterfaceId PlugVexo(const std::shared_ptr<emulator::VexoBridge>& device);

  // Lets simulated time pass on the calling thread.
  void Sleep(std::uint32_t ms);
  [[nodiscard]] std::uint64_t NowMs() const;

  [[nodiscard]] std::vector<std::string> DebugOutput() const;  // one entry per call
  [[nodiscard]] std::vector<std::string> MessageBoxes() const;
  void ClearDebugOutput();
  [[nodiscard]] int OpenFiles() const;
  [[nodiscard]] int OpenEvents() const;
  [[nodiscard]] int OpenDeviceInfoSets() const;
  [[nodiscard]] int FilesOpenedSoFar() const;

  // Platform faults: names of SetupAPI bindings that cannot be bound.
  void SetUnbound(std::set<std::string> functions);
  // The device-notification registration raises `error` (none: it works again).
  void SetRegistrationError(std::exception_ptr error);
  // Scheduling: from now on a thread that starts another one through the platform is held for
  // `ms` right after the start, as a system that runs the new thread first may hold it.
  void HoldThreadStarters(std::uint32_t ms);
  // Called for every debugger output line as it is written (the demo prints them).
  void OnDebugOutput(std::function<void(const std::string&)> sink);

  struct State;
  State& Internal() { return *state_; }
  Scheduler& Clock();

 private:
  std::unique_ptr<State> state_;
};

}  // namespace VexoLib::sim
