// Construction, destruction, disposal, the properties and the events' add, remove and raise.
#include "vexolib/VexoDevice.h"

#include "DeviceOps.h"

namespace VexoLib {

VexoDevice::VexoDevice() : d_(std::make_shared<State>(*this)) { InitializeComponent(*d_); }

VexoDevice::VexoDevice(IContainer& container) : d_(std::make_shared<State>(*this)) {
  container.Add(*this);
  try {
    // If this throws, the destructor will not run, yet the container already knows the object.
    // Dispose therefore has to be called here before the exception goes on.
    InitializeComponent(*d_);
  } catch (...) {
    Dispose(true);
    throw;
  }
  d_->container_control = nullptr;
}

VexoDevice::~VexoDevice() {
  // Nothing that refers to the object may outlive it: the timer stops, runs still under way
  // are abandoned (their transfers cancelled), the worker ends, and every thread is joined.
  State& d = *d_;
  // First, so that no tick on another thread is still raising events while the rest is taken down.
  // From a handler inside a tick it does not wait, as it would wait for itself.
  StopUpdateTimer(d);
  AbandonRuns(d);
  d.SysManager.reset();
  std::vector<std::shared_ptr<Thread>> threads;
  {
    std::lock_guard lock(d.threadsMutex);
    // The list is swapped out under the lock and released after it, so waiting for a thread does
    // not hold threadsMutex.
    threads.swap(d.threads);
  }
  d.ReadRequestThread.Clear();
  d.WriteRequestThread.Clear();
  d.TiloProgramThread.Clear();
  threads.clear();
}

void VexoDevice::Dispose(bool disposing) {
  if (disposing && d_->components != nullptr) d_->components->Dispose();
  Component::Dispose(disposing);
}

void State::Keep(const std::shared_ptr<Thread>& thread) {
  std::lock_guard guard(threadsMutex);
  // Drops ended threads that only this list still refers to; without it the list would grow with
  // each run. The lock covers both the sweep and the addition.
  std::erase_if(threads, [](const auto& t) { return !t->IsAlive() && t.use_count() == 1; });
  threads.push_back(thread);
}

// ---- properties ----

WindowHandle VexoDevice::ParentControl() const { return d_->container_control; }
std::int32_t VexoDevice::PACKET_SIZE() const { return kPacketSize; }
// Hands out the shared array, not a copy: what the host writes into it goes into the next request.
ByteArray VexoDevice::WR_PACKET() const { return d_->wr_buffer; }
void VexoDevice::WR_PACKET(ByteArray packet) { d_->wr_buffer = std::move(packet); }
ByteArray VexoDevice::RD_PACKET() const { return d_->rd_buffer; }
// A programming run does not count here.
bool VexoDevice::IsBusy() const {
  return d_->ReadRequestThread.Running() || d_->WriteRequestThread.Running();
}
std::string VexoDevice::DEVICE_ID() const { return d_->device_id; }
// Set by the update timer's tick, not by Init, so it can still be false just after Init returned
// true.
bool VexoDevice::IsDeviceAttached() const { return d_->is_device_attached; }
bool VexoDevice::IsDeviceInUse() const { return d_->deviceInUse; }
// Reading clears the error in the same step, so a second call returns 0 unless a new one was
// stored between.
std::int32_t VexoDevice::DeviceLastError() { return d_->DevLastErr.exchange(0); }
// Follows RunMode by ticks. On attachment with RunMode 0, the first tick stores 1 and the next one
// 0.
std::int32_t VexoDevice::RunningMode() const { return d_->running_mode; }
// Still holds the last answered version after a removal, as DeviceRemoved does not clear it.
std::string VexoDevice::FirmwareVersion() const { return d_->fw_version; }

// ---- events ----

void VexoDevice::add_OnDeviceStatusChanged(const DeviceStatusEventHandler& handler) {
  d_->OnDeviceStatusChanged.Add(d_->lock, handler);
}
void VexoDevice::remove_OnDeviceStatusChanged(const DeviceStatusEventHandler& handler) {
  d_->OnDeviceStatusChanged.Remove(d_->lock, handler);
}
void VexoDevice::add_OnNewNotification(const NewNotificationEventHandler& handler) {
  d_->OnNewNotification.Add(d_->lock, handler);
}
void VexoDevice::remove_OnNewNotification(const NewNotificationEventHandler& handler) {
  d_->OnNewNotification.Remove(d_->lock, handler);
}
void VexoDevice::add_OnMessageReceived(const MessageReceivedEventHandler& handler) {
  d_->OnMessageReceived.Add(d_->lock, handler);
}
void VexoDevice::remove_OnMessageReceived(const MessageReceivedEventHandler& handler) {
  d_->OnMessageReceived.Remove(d_->lock, handler);
}

namespace {
template <class List, class Args>
void Raise(std::mutex& lock, const List& list, Component& sender, const Args& e) {
  // The lock is needed only to fetch the list. The handlers run without it, so one of them may add
  // or remove handlers without deadlock. An exception from a handler leaves the loop, and those
  // after it miss the event.
  const auto handlers = list.Take(lock);
  if (!handlers) return;
  for (const auto& handler : *handlers) handler(sender, e);
}
}  // namespace

// Uses the same mutex as the add and remove methods, which is what keeps the list consistent while
// it is fetched.
void VexoDevice::raise_OnDeviceStatusChanged(Component& sender, const DeviceStatusEventArgs& e) {
  Raise(d_->lock, d_->OnDeviceStatusChanged, sender, e);
}
void VexoDevice::raise_OnNewNotification(Component& sender, const NewNotificationEventArgs& e) {
  Raise(d_->lock, d_->OnNewNotification, sender, e);
}
void VexoDevice::raise_OnMessageReceived(Component& sender, const MessageReceivedEventArgs& e) {
  Raise(d_->lock, d_->OnMessageReceived, sender, e);
}

}  // namespace VexoLib
