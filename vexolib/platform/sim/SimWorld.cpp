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

InterfaceSpec VexoInterface(std::shared_ptr<emulator::VexoBridge> device, std::u16string path) {
  InterfaceSpec spec;
  spec.devicePath = std::move(path);
  spec.hardwareIds = {u"HID\\VID_04D8&PID_F1C5&REV_0100", u"HID\\VID_04D8&PID_F1C5",
                      u"HID_DEVICE_UP:FF00_U:0001", u"HID_DEVICE"};
  spec.device = std::move(device);
  return spec;
}

InterfaceSpec OtherHidInterface(const std::u16string& vidPid, std::u16string path) {
  InterfaceSpec spec;
  spec.devicePath = std::move(path);
  const std::u16string vid = vidPid.substr(0, 4);
  const std::u16string pid = vidPid.size() >= 8 ? vidPid.substr(4, 4) : u"0000";
  spec.hardwareIds = {u"HID\\VID_" + vid + u"&PID_" + pid + u"&REV_0001",
                      u"HID\\VID_" + vid + u"&PID_" + pid, u"HID_DEVICE"};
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
  iface->id = state_->nextInterfaceId++;
  iface->spec = std::move(spec);
  state_->interfaces.push_back(iface);
  state_->Notify(platform::DBT_DEVICEARRIVAL);
  state_->clock.Changed();
  state_->PostOutbox(lock);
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
      break;
    }
  }
  state_->clock.Changed();
  state_->PostOutbox(lock);
}

void World::Sleep(std::uint32_t ms) {
  std::unique_lock lock(state_->clock.Mutex());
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

int World::OpenFiles() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->Count<FileObject>();
}

int World::OpenEvents() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->Count<EventObject>();
}

int World::OpenDeviceInfoSets() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->Count<DeviceInfoSet>();
}

int World::FilesOpenedSoFar() const {
  std::lock_guard lock(state_->clock.Mutex());
  return state_->filesOpenedSoFar;
}

void World::SetRegistrationError(std::exception_ptr error) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->registrationError = std::move(error);
}

void World::HoldThreadStarters(std::uint32_t ms) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->starterHoldMs = ms;
}

void World::SetUnbound(std::set<std::string> functions) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->unbound = std::move(functions);
}

void World::OnDebugOutput(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(state_->clock.Mutex());
  state_->debugSink = std::move(sink);
}


// ---- State --------------------------------------------------------------------------------

platform::HANDLE World::State::Add(KernelObject object) {
  const std::uintptr_t h = nextHandle;
  nextHandle += 4;
  objects.emplace(h, std::move(object));
  return ToHandle(h);
}

void World::State::Signal(platform::HANDLE event) {
  if (auto* e = Find<EventObject>(event)) {
    e->signalled = true;
    clock.Changed();
  }
}

void World::State::Complete(PendingIo& io, platform::DWORD status, std::uint32_t transferred) {
  io.ended = true;
  io.status = status;
  io.transferred = transferred;
  if (io.overlapped != nullptr) {
    io.overlapped->Internal = status;
    io.overlapped->InternalHigh = transferred;
    Signal(io.overlapped->hEvent);
  }
  clock.Changed();
}

void World::State::Deliver(const std::shared_ptr<Interface>& iface,
                           const emulator::Report& report) {
  if (!iface->present) return;
  for (auto& [handle, object] : objects) {
    auto* file = std::get_if<FileObject>(&object);
    if (file == nullptr || file->iface != iface || !file->canRead) continue;
    auto waiting = std::find_if(file->pending.begin(), file->pending.end(),
                                [](const auto& io) { return io->readBuffer != nullptr; });
    if (waiting != file->pending.end()) {
      auto io = *waiting;
      file->pending.erase(waiting);
      const std::size_t n = std::min<std::size_t>(io->length, report.size());
      std::copy_n(report.begin(), n, io->readBuffer);
      Complete(*io, platform::ERROR_SUCCESS, static_cast<std::uint32_t>(n));
    } else {
      if (file->input.size() == kInputQueueLimit) file->input.pop_front();
      file->input.push_back(report);
    }
  }
  clock.Changed();
}

void World::State::TakeOffBus(const std::shared_ptr<Interface>& iface) {
  if (!iface->present) return;
  iface->present = false;
  std::erase(interfaces, iface);
  for (auto& [handle, object] : objects) {
    auto* file = std::get_if<FileObject>(&object);
    if (file == nullptr || file->iface != iface) continue;
    for (auto& io : file->pending) Complete(*io, platform::ERROR_DEVICE_NOT_CONNECTED, 0);
    file->pending.clear();
    file->input.clear();
  }
  Notify(platform::DBT_DEVICEREMOVECOMPLETE);
}

void World::State::Notify(std::uintptr_t event) {
  for (void* window : notifyWindows) outbox.emplace_back(window, event);
}

void World::State::PostOutbox(std::unique_lock<std::mutex>& lock) {
  if (outbox.empty()) return;
  auto messages = std::move(outbox);
  outbox.clear();
  // Posting wakes a message loop through the platform, which takes the lock itself.
  lock.unlock();
  for (const auto& [window, event] : messages) {
    platform::PostMessageW(window, platform::WM_DEVICECHANGE, event, 0);
  }
  lock.lock();
}

}  // namespace VexoLib::sim
