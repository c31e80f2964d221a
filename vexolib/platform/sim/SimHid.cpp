// The HID calls of the simulated platform: the emulated interfaces, listed, opened, written to
// and read from on the world's clock, with the transport faults their bridge model is given.
#include <algorithm>
#include <cstring>

#include "../Platform.h"
#include "SimState.h"

namespace VexoLib::platform {

namespace {

// Lists, describes, claims, opens, writes to and reads from the emulated interfaces kept in the
// current world's state. The calls work under the world's one lock, which is given up only while a
// call waits. A write hands its report to the bridge model and passes the answers to the
// interface, at once or from a timer; a read takes reports from the input queue of its own handle.
// Transfers go through the handle's gate, so that Cancel can stop one and wait until it has ended.
// Refusals, errors and delays come from the bridge's transport settings.
sim::World::State& S() { return sim::World::Current().Internal(); }

// Failed leaves the switch and shares the last return, so a value outside the four cases is
// reported as Failed too.
HidOpenError ErrorOf(emulator::OpenRefusal refusal) {
  switch (refusal) {
    case emulator::OpenRefusal::Denied:
      return HidOpenError::Denied;
    case emulator::OpenRefusal::NotFound:
      return HidOpenError::NotFound;
    case emulator::OpenRefusal::Gone:
      return HidOpenError::Gone;
    case emulator::OpenRefusal::Failed:
      break;
  }
  return HidOpenError::Failed;
}

// Interfaces marked pathUnknown never match, even when the caller knows their devicePath. That
// agrees with the listing, which gives them an empty path. The caller must hold the lock; the
// shared pointer it gets keeps the interface alive after that.
std::shared_ptr<sim::Interface> Find(sim::World::State& s, const std::string& path) {
  auto it = std::find_if(s.interfaces.begin(), s.interfaces.end(), [&](const auto& i) {
    return !i->spec.pathUnknown && i->spec.devicePath == path;
  });
  return it == s.interfaces.end() ? nullptr : *it;
}

// The kForever compared with here is the platform's value for callers' time-outs, not
// sim::Scheduler::kForever, which is a finished deadline. DeadlineIn turns the one into the other.
std::uint64_t Deadline(const sim::World::State& s, std::uint32_t ms) {
  return s.clock.DeadlineIn(ms, ms == kForever);
}

// The one transfer of a handle, under way from here to every way out, unless the handle was
// cancelled before: then it never began and fails at once.
class InTransfer {
 public:
  InTransfer(sim::World::State& s, sim::OpenDevice& device)
      : s_(s), device_(device), started_(device.gate.Begin()) {}
  // Needs the lock, as it changes the gate and calls Changed. Users declare the lock before the
  // InTransfer object, so this runs first and the lock is released afterwards. Changed makes a
  // waiting Cancel look at the gate again. A transfer that never began must not be ended, hence
  // the early return.
  ~InTransfer() {
    if (!started_) return;
    device_.gate.End();
    s_.clock.Changed();
  }
  InTransfer(const InTransfer&) = delete;
  InTransfer& operator=(const InTransfer&) = delete;
  [[nodiscard]] bool Started() const { return started_; }

 private:
  sim::World::State& s_;
  sim::OpenDevice& device_;
  const bool started_;
};

}  // namespace

struct HidDevice::Impl {
  sim::OpenDevice device;
};

HidDevice::HidDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HidDevice::~HidDevice() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  // openDevices holds a bare pointer into impl_, so it has to go before impl_ is freed, which
  // happens once this body is done.
  s.openDevices.erase(&impl_->device);
  s.clock.Changed();
}

std::vector<HidInterface> EnumerateHidInterfaces() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  // While enumerationError is set, each listing throws it instead of returning a list; unwinding
  // releases the lock.
  if (s.enumerationError) std::rethrow_exception(s.enumerationError);
  std::vector<HidInterface> found;
  for (const auto& iface : s.interfaces) {
    HidInterface entry;
    // An unknown path or unknown hardware ids leave the field as HidInterface makes it, but the
    // interface is still listed, so callers must cope with such entries.
    if (!iface->spec.pathUnknown) entry.path = iface->spec.devicePath;
    if (!iface->spec.hardwareIdsUnknown) entry.hardwareIds = iface->spec.hardwareIds;
    found.push_back(std::move(entry));
  }
  return found;
}

// The simulated devices cost nothing to list: every one is given, as the unfiltered list has it.
std::vector<HidInterface> EnumerateHidInterfaces(const HidWanted& /*wanted*/) { return EnumerateHidInterfaces(); }

// Answers without opening the interface, so neither a claim nor a transport refusal matters here.
// An unknown path gives an empty identity, not an error.
HidIdentity DescribeHidInterface(const std::string& path) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  for (const auto& iface : s.interfaces) {
    if (!iface->spec.pathUnknown && iface->spec.devicePath == path) {
      return {iface->spec.location, iface->spec.serialNumber};
    }
  }
  return {};
}

// The checks run in a fixed order and the first that applies decides the error: not found, held by
// the system, claimed by another process, refused by the transport. An interface that is both
// claimed elsewhere and set to refuse therefore reports Busy. Claims of this process do not stop
// an open.
HidOpened OpenHid(const std::string& path, HidAccess access, HidUse use) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  HidOpened opened;
  const auto iface = Find(s, path);
  if (!iface) {
    opened.error = HidOpenError::NotFound;
    return opened;
  }
  if (!iface->spec.device) {  // held by the system for itself
    opened.error = HidOpenError::Denied;
    return opened;
  }
  if (iface->claimedByAnotherProcess) {
    opened.error = HidOpenError::Busy;
    return opened;
  }
  const auto& transport = iface->spec.device->transport;
  const bool forWrite = access == HidAccess::Write;
  if ((forWrite && transport.refuseOpenForWriting) ||
      (!forWrite && transport.refuseOpenForReading)) {
    opened.error = ErrorOf(transport.refusal);
    return opened;
  }
  auto impl = std::make_unique<HidDevice::Impl>();
  impl->device.iface = iface;
  // A handle works in one direction only: whatever was not opened for writing is a reading handle,
  // and Write turns it away by this same flag.
  impl->device.canRead = !forWrite;
  // Only handles opened for Transfers wait out the write latency; on others Write returns Done
  // straight after the bridge has handled the report.
  impl->device.withTimeouts = use == HidUse::Transfers;
  // From here the world can reach the handle by address. The address stays valid when impl moves
  // into the HidDevice, because only the owning pointer moves, not the object.
  s.openDevices.insert(&impl->device);
  ++s.opensSoFar;
  opened.device = std::make_unique<HidDevice>(std::move(impl));
  opened.error = HidOpenError::None;
  return opened;
}

TransferResult HidDevice::Write(const HidReport& report, std::uint32_t timeoutMs) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  sim::OpenDevice& device = impl_->device;
  const auto iface = device.iface;
  if (device.canRead || !iface->present) return TransferResult::FailedAtOnce;
  auto& bridge = *iface->spec.device;
  // A copy, so the whole write follows the settings it began with, although handling the report or
  // giving up the lock may change the bridge's own.
  const emulator::Transport transport = bridge.transport;
  if (transport.writeError != 0) return TransferResult::FailedAtOnce;

  const InTransfer underWay(s, device);
  if (!underWay.Started()) return TransferResult::FailedAtOnce;
  // Fixed before the report is handled, so the time-out covers the whole transfer, not just the
  // final wait.
  const std::uint64_t deadline = Deadline(s, timeoutMs);
  // The report never reaches the bridge in this mode, so it causes no answers; only the deadline,
  // a Cancel or the loss of the interface ends the wait.
  if (transport.writesNeverComplete) {
    s.clock.WaitUntil(lock, deadline, [&] { return device.gate.Cancelled() || !iface->present; });
    return device.gate.Cancelled() || !iface->present ? TransferResult::Ended
                                                      : TransferResult::TimedOut;
  }

  const auto answers = bridge.Handle(report);
  const bool gone = bridge.Gone();
  // With the clock at 100 and answerLatencyMs 10, all answers fall due at 110. They belong to the
  // interface, not to this call, so they still arrive if the write has returned by then.
  const std::uint64_t at = s.clock.NowMs() + transport.answerLatencyMs;
  for (const auto& answer : answers) {
    if (transport.answerLatencyMs == 0) {
      s.Deliver(iface, answer);
    } else {
      // The timer holds its own references to interface and answer, since both locals are gone
      // when it runs. It runs under the lock, as Deliver does in the direct case.
      s.clock.At(at, [&s, iface, answer] { s.Deliver(iface, answer); });
    }
  }
  if (gone) {
    s.TakeOffBus(iface);
    s.clock.Changed();
    s.PostOutbox(lock);
  }
  if (transport.writeLatencyMs == 0 || !device.withTimeouts) return TransferResult::Done;

  // The write completes later; the answers it causes are on their way meanwhile.
  auto completed = std::make_shared<bool>(false);
  // The flag is shared because the timer can outlive this call. With the clock at 100, a latency
  // of 50 and a time-out of 20, the wait ends at 120 with TimedOut, and at 150 the timer still
  // sets the flag.
  s.clock.At(s.clock.NowMs() + transport.writeLatencyMs, [&s, completed] {
    *completed = true;
    s.clock.Changed();
  });
  s.clock.WaitUntil(lock, deadline,
                    [&] { return *completed || device.gate.Cancelled() || !iface->present; });
  // Completion is tested first, so a write that finished at the same instant as a cancel or unplug
  // counts as Done.
  if (*completed) return TransferResult::Done;
  return device.gate.Cancelled() || !iface->present ? TransferResult::Ended
                                                    : TransferResult::TimedOut;
}

TransferResult HidDevice::Read(HidReport& report, std::uint32_t timeoutMs) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  sim::OpenDevice& device = impl_->device;
  const auto iface = device.iface;
  if (!device.canRead || !iface->present) return TransferResult::FailedAtOnce;
  if (iface->spec.device->transport.readError != 0) return TransferResult::FailedAtOnce;

  const InTransfer underWay(s, device);
  if (!underWay.Started()) return TransferResult::FailedAtOnce;
  s.clock.WaitUntil(lock, Deadline(s, timeoutMs), [&] {
    return !device.input.empty() || device.gate.Cancelled() || !iface->present;
  });
  // A queued report wins over a cancel or an unplug that came during the wait, so it is not lost.
  // On every other outcome the caller's report is left untouched.
  if (!device.input.empty()) {
    report = device.input.front();
    device.input.pop_front();
    report[0] = 0;
    return TransferResult::Done;
  }
  return device.gate.Cancelled() || !iface->present ? TransferResult::Ended
                                                    : TransferResult::TimedOut;
}

// Returns only when no transfer is under way on the handle, after which the caller may destroy it.
// The gate is closed before Changed, so the woken transfer sees the cancel; its InTransfer
// destructor then wakes this wait. Transfers started later fail at once.
void HidDevice::Cancel() {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  sim::OpenDevice& device = impl_->device;
  device.gate.Cancel();
  s.clock.Changed();
  s.clock.WaitUntil(lock, sim::Scheduler::kForever, [&] { return !device.gate.UnderWay(); });
}

struct HidClaim::Impl {
  std::shared_ptr<sim::Interface> iface;
};

HidClaim::HidClaim(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The claim's shared pointer keeps the interface alive, so the count can be lowered even when
// nothing else refers to it any more.
HidClaim::~HidClaim() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  --impl_->iface->claimsOfThisProcess;
}

// An empty string covers several cases: unknown path, no claim, or a claim held by this process
// only.
std::string ClaimHolder(const std::string& path) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  const auto iface = Find(s, path);
  return iface && iface->claimedByAnotherProcess ? iface->claimHolder : std::string();
}

HidClaimed ClaimHidInterface(const std::string& path) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  HidClaimed claimed;
  const auto iface = Find(s, path);
  if (!iface) {
    claimed.error = HidOpenError::NotFound;
    return claimed;
  }
  if (iface->claimedByAnotherProcess) {
    claimed.error = HidOpenError::Busy;
    return claimed;
  }
  // Claims within this process are counted, not exclusive: two claims on one path both succeed and
  // make the count 2, and each HidClaim takes one off when it is destroyed.
  ++iface->claimsOfThisProcess;
  auto impl = std::make_unique<HidClaim::Impl>();
  impl->iface = iface;
  claimed.claim = std::make_unique<HidClaim>(std::move(impl));
  claimed.error = HidOpenError::None;
  return claimed;
}

bool SubscribeToHidChanges(WindowHandle window) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  if (s.registrationError) std::rethrow_exception(s.registrationError);
  if (window == nullptr) return false;
  // A window is listed once however often it subscribes; a repeat still returns true.
  if (std::find(s.subscribedWindows.begin(), s.subscribedWindows.end(), window) ==
      s.subscribedWindows.end()) {
    s.subscribedWindows.push_back(window);
  }
  return true;
}

}  // namespace VexoLib::platform
