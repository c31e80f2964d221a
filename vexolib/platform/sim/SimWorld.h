// The simulated platform as a test or the demo sets it up: emulated HID interfaces in the order
// enumeration lists them, a clock, and what the library left behind (debugger output, message
// boxes, open devices and events).
//
// One world exists at a time; the platform calls of the simulated backend act on it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Scheduler.h"
#include "VexoBridge.h"

namespace VexoLib::sim {

// One HID interface as enumeration and opens see it.
struct InterfaceSpec {
  std::string devicePath;
  std::vector<std::string> hardwareIds;  // first ID first
  // The device behind the path; without one every open is refused (as for a keyboard the
  // system holds).
  std::shared_ptr<emulator::VexoBridge> device;

  // Where the device is plugged ("1-4.2") and its serial number, as DescribeHidInterface tells
  // them; empty: the system cannot tell.
  std::string location;
  std::string serialNumber;

  // Enumeration faults: the system lists the interface but cannot tell its IDs, or its path.
  bool hardwareIdsUnknown = false;
  bool pathUnknown = false;
};

// The identifiers of a Vexo device on USB, as the system's HID class presents them.
InterfaceSpec VexoInterface(std::shared_ptr<emulator::VexoBridge> device,
                            std::string path = R"(\\?\hid#vid_04d8&pid_f1c5#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})");
// Another HID device, with vendor and product given as four hex digits each.
InterfaceSpec OtherHidInterface(const std::string& vidPid, std::string path);

class World {
 public:
  using InterfaceId = std::uint32_t;

  explicit World(ClockMode mode = ClockMode::Virtual, double realScale = 1.0);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the platform calls act on; the process stops when there is none.
  static World& Current();

  // Adds an interface after those present; subscribed windows are told of its arrival.
  InterfaceId Plug(InterfaceSpec spec);
  // Takes the interface off the bus: it is no longer listed, opens fail, a transfer under way
  // on it ends, and later ones fail at once.
  void Unplug(InterfaceId id);
  // The common case: a Vexo device with the given bridge model, plugged in.
  InterfaceId PlugVexo(const std::shared_ptr<emulator::VexoBridge>& device);

  // Another process's programming run holds the interface (true) or lets it go (false): this
  // process's opens and claims of it then find it busy.
  // `holder` is how the system would name that process ("" when it cannot tell).
  void ClaimForAnotherProcess(InterfaceId id, bool held, const std::string& holder = {});
  // Whether a programming run of this process holds the interface now.
  [[nodiscard]] bool ClaimedByThisProcess(InterfaceId id) const;

  // Lets simulated time pass on the calling thread.
  void Sleep(std::uint32_t ms);
  [[nodiscard]] std::uint64_t NowMs() const;

  [[nodiscard]] std::vector<std::string> DebugOutput() const;  // one entry per call
  [[nodiscard]] std::vector<std::string> MessageBoxes() const;
  void ClearDebugOutput();
  [[nodiscard]] int OpenDevices() const;  // HID handles open now
  [[nodiscard]] int OpenEvents() const;   // events that exist now
  [[nodiscard]] int OpensSoFar() const;   // every open that succeeded, test opens included

  // Platform faults: enumeration, or the subscription to device changes, raises `error`
  // (none: it works again).
  void SetEnumerationError(std::exception_ptr error);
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
