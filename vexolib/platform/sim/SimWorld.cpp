/*
 * Sets up and runs the simulated HID platform. A World adds interfaces to its State, takes them
 * off, and hands out copies of the records kept there. World methods that read or change this data
 * lock the scheduler's mutex themselves, while the State methods expect their caller to hold it. A
 * change to the bus alters the interface list and queues notices for subscribed windows, tells the
 * clock, and posts the notices last, with the mutex let go. The thread that builds the world is
 * registered with the clock and has to be the one that ends it.
 */
#include "SimWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "SimState.h"

namespace VexoLib::sim {

namespace {
World* gCurrent = nullptr;
constexpr std::size_t kInputQueueLimit = 64;  // reports a handle keeps before it drops the oldest
}  // namespace

InterfaceSpec VexoInterface(std::shared_ptr<emulator::VexoBridge> device, std::string path) {
  InterfaceSpec spec;
  spec.devicePath = std::move(path);
  spec.hardwareIds = {"HID\\VID_04D8&PID_F1C5&REV_0100", "HID\\VID_04D8&PID_F1C5",
                      "HID_DEVICE_UP:FF00_U:0001", "HID_DEVICE"};
  spec.device = std::move(device);
  return spec;
}

// Splits the eight digits by position: "12345678" gives VID_1234&PID_5678, and a text shorter than
// eight gives the product 0000. No device is set, so opens of this interface are refused.
InterfaceSpec OtherHidInterface(const std::string& vidPid, std::string path) {
  InterfaceSpec spec;
  spec.devicePath = std::move(path);
  const std::string vid = vidPid.substr(0, 4);
  const std::string pid = vidPid.size() >= 8 ? vidPid.substr(4, 4) : "0000";
  spec.hardwareIds = {"HID\\VID_" + vid + "&PID_" + pid + "&REV_0001",
                      "HID\\VID_" + vid + "&PID_" + pid, "HID_DEVICE"};
  return spec;
}

World::World(ClockMode mode, double realScale)
    : state_(std::make_unique<State>(mode, realScale)) {
  if (gCurrent != nullptr) {
    std::fputs("simulated platform: a second world while one exists\n", stderr);
    std::abort();
  }
  gCurrent = this;
  std::lock_guard lock(state_->clock.Mutex());
  state_->clock.RegisterCurrentThread();
}

World::~World() {
  {
    std::lock_guard lock(state_->clock.Mutex());
    // Undoes the registration made in the constructor, so that the count below covers only threads
    // that would outlive the state they use.
    state_->clock.UnregisterCurrentThread();
    if (state_->clock.Threads() != 0) {
      std::fputs("simulated platform: the world ends while its threads still run\n", stderr);
      std::abort();
    }
  }
  gCurrent = nullptr;
}

World& World::Current() {
  if (gCurrent == nullptr) {
    std::fputs("simulated platform: no world exists\n", stderr);
    std::abort();
  }
  return *gCurrent;
}

Scheduler& World::Clock() { return state_->clock; }

World::InterfaceId World::Plug(InterfaceSpec spec) {
  std::unique_lock lock(state_->clock.Mutex());
  auto iface = std::make_shared<Interface>();
  // IDs rise from 1 and are not reused after an unplug, so an old ID cannot come to mean a newer
  // interface.
  iface->id = state_->nextInterfaceId++;
  iface->spec = std::move(spec);
  state_->interfaces.push_back(iface);
  state_->Notify(platform::kDbtDeviceArrival);
  state_->clock.Changed();
  state_->PostOutbox(lock);
  // The mutex was released while posting, so the list may have changed; the local pointer still
  // keeps this interface alive.
  return iface->id;
}

World::InterfaceId World::PlugVexo(const std::shared_ptr<emulator::VexoBridge>& device) {
  return Plug(VexoInterface(device));
}

void World::Unplug(InterfaceId id) {
  std::unique_lock lock(state_->clock.Mutex());
  for (const auto& iface : state_->interfaces) {
    if (iface->id == id) {
      state_->TakeOffBus(iface);
      // The call above erases from the vector this loop walks, so the walk must not go on.
      break;
    }
  }
  state_->clock.Changed();
  state_->PostOutbox(lock);
}

// Only interfaces still on the bus are searched; an unknown or unplugged ID changes nothing.
void World::ClaimForAnotherProcess(InterfaceId id, bool held, const std::string& holder) {
  std::lock_guard lock(state_->clock.Mutex());
  for (const auto& iface : state_->interfaces) {
    if (iface->id != id) continue;
    iface->claimedByAnotherProcess = held;
    iface->claimHolder = held ? holder : std::string();
  }
}

// An unplugged interface is no longer in the list, so the answer for it is false whatever its
// claim count.
bool World::ClaimedByThisProcess(InterfaceId id) const {
  std::lock_guard lock(state_->clock.Mutex());
  return std::any_of(state_->interfaces.begin(), state_->interfaces.end(), [&](const auto& i) {
    return i->id == id && i->claimsOfThisProcess > 0;
  });
}

void World::Sleep(std::uint32_t ms) {
  std::unique_lock lock(state_->clock.Mutex());
  // The condition never holds, so it is the deadline that ends the wait.
  state_->clock.WaitUntil(lock, state_->clock.DeadlineIn(ms, false), [] { return false; });
}

std::uint64_t World::NowMs() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->clock.NowMs();
}

std::vector<std::string> World::DebugOutput() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->debugOutput;
}

void World::ClearDebugOutput() {
  std::lock_guard lock(state_->clock.Mutex());
  state_->debugOutput.clear();
}

std::vector<std::string> World::MessageBoxes() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->messageBoxes;
}

int World::OpenDevices() const {
  std::lock_guard lock(state_->clock.Mutex());
  return static_cast<int>(state_->openDevices.size());
}

int World::OpenEvents() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->events;
}

int World::OpensSoFar() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->opensSoFar;
}

void World::SetEnumerationError(std::exception_ptr error) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->enumerationError = std::move(error);
}

void World::SetRegistrationError(std::exception_ptr error) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->registrationError = std::move(error);
}

void World::HoldThreadStarters(std::uint32_t ms) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->starterHoldMs = ms;
}

void World::OnDebugOutput(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->debugSink = std::move(sink);
}

// ---- State --------------------------------------------------------------------------------

void World::State::Deliver(const std::shared_ptr<Interface>& iface,
                           const emulator::Report& report) {
  if (!iface->present) return;
  for (OpenDevice* device : openDevices) {
    if (device->iface != iface || !device->canRead) continue;
    // Each handle has its own queue, so a slow reader loses only its own reports: with 64 waiting,
    // the next one pushes out the oldest.
    if (device->input.size() == kInputQueueLimit) device->input.pop_front();
    device->input.push_back(report);
  }
  clock.Changed();
}

void World::State::TakeOffBus(const std::shared_ptr<Interface>& iface) {
  // An interface already off the bus causes no second removal notice.
  if (!iface->present) return;
  iface->present = false;
  std::erase(interfaces, iface);
  for (OpenDevice* device : openDevices) {
    if (device->iface == iface) device->input.clear();
  }
  Notify(platform::kDbtDeviceRemoveComplete);
}

// Only queues, one entry per window subscribed at this moment; nothing reaches a window until the
// caller runs PostOutbox.
void World::State::Notify(std::uintptr_t event) {
  for (void* window : subscribedWindows) outbox.emplace_back(window, event);
}

void World::State::PostOutbox(std::unique_lock<std::mutex>& lock) {
  if (outbox.empty()) return;
  // Taking the batch into a local lets other threads queue notices while the mutex is released,
  // without disturbing the loop below. The clear is needed because a moved-from vector has no
  // guaranteed content.
  auto messages = std::move(outbox);
  outbox.clear();
  // Posting wakes a message loop through the platform, which takes the lock itself.
  lock.unlock();
  for (const auto& [window, event] : messages) {
    platform::PostWindowMessage(window, platform::kWmDeviceChange, event, 0);
  }
  // The caller's lock is held again on return, but what it read from the state before the call may
  // be out of date.
  lock.lock();
}

}  // namespace VexoLib::sim
