// What the simulated platform keeps: interfaces, open devices, events, claims, records of the
// library's output. Everything here is guarded by the scheduler's one lock.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../Platform.h"
#include "../common/TransferGate.h"
#include "SimWorld.h"

namespace VexoLib::sim {

struct Interface {
  World::InterfaceId id = 0;
  InterfaceSpec spec;
  bool present = true;
  bool claimedByAnotherProcess = false;
  std::string claimHolder;  // how the system names the other process, when it can
  int claimsOfThisProcess = 0;
};

// An open HID handle.
struct OpenDevice {
  std::shared_ptr<Interface> iface;
  bool canRead = false;
  bool withTimeouts = false;  // opened for transfers with a time-out
  std::deque<emulator::Report> input;  // reports queued for this handle alone
  platform::TransferGate gate;  // its one transfer and its cancel
  std::uint64_t writesUnderWay = 0;  // writes whose completion is still to come
};

struct World::State {
  explicit State(ClockMode mode, double scale) : clock(mode, scale) {}

  Scheduler clock;
  std::vector<std::shared_ptr<Interface>> interfaces;  // present ones, in enumeration order
  World::InterfaceId nextInterfaceId = 1;
  std::set<OpenDevice*> openDevices;
  int events = 0;
  int opensSoFar = 0;
  std::vector<std::string> debugOutput;
  std::function<void(const std::string&)> debugSink;
  std::vector<std::string> messageBoxes;
  std::exception_ptr enumerationError;
  std::exception_ptr registrationError;
  std::uint32_t starterHoldMs = 0;
  std::vector<void*> subscribedWindows;
  std::vector<std::pair<void*, std::uintptr_t>> outbox;  // notifications not yet posted

  // Hands one answer to every handle open for reading on the interface.
  void Deliver(const std::shared_ptr<Interface>& iface, const emulator::Report& report);
  void TakeOffBus(const std::shared_ptr<Interface>& iface);
  void Notify(std::uintptr_t event);
  // Posts the notifications gathered under the lock; briefly releases it to do so.
  void PostOutbox(std::unique_lock<std::mutex>& lock);
};

}  // namespace VexoLib::sim
