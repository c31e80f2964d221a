// Init with its attach decision, Final, and the removal and attach hooks.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "Codes.h"
#include "DeviceOps.h"

namespace VexoLib {

namespace {

using namespace codes;

void Apply(State& d, Decision decision) {
  const bool attached = decision == Decision::Attached;
  d.AttachedState = attached ? 1 : 0;
  d.AttachedButBroken = (attached || decision == Decision::NotFound) ? 0 : 1;
  switch (decision) {
    case Decision::NotFound:
    case Decision::Attached:
      d.DevLastErr = kNoError;
      break;
    case Decision::CannotOpen:
      d.DevLastErr = kCannotOpen;
      break;
    case Decision::NoAnswer:
    case Decision::WrongMode:
      d.DevLastErr = kUnusable;
      break;
  }
}

Decision Examine(State& d) {
  if (CheckIfPresentAndGetUSBDevicePath(d) == 0) return Decision::NotFound;
  const platform::HidOpenError opened = TestOpen(d.DetailedInterfaceDataStructure);
  if (opened != platform::HidOpenError::None) {
    d.deviceInUse = opened == platform::HidOpenError::Busy;
    return Decision::CannotOpen;
  }
  d.AttachedState = 1;
  d.AttachedButBroken = 0;
  const bool answered = GetTargetInfo(d);
  const Decision decision = DecideAfterQuery(answered, d.RunMode);
  if (decision == Decision::Attached) DeviceAttached(d);
  return decision;
}

}  // namespace

Decision DecideAfterQuery(bool queryOk, std::int32_t runMode) {
  if (!queryOk) return Decision::NoAnswer;
  // Also when the answer did not carry the target-information code and no run mode came.
  if (runMode != 0) return Decision::WrongMode;
  return Decision::Attached;
}

namespace {

// Init and InitAt: `path` empty for Init.
bool InitFor(State& d, const std::string& uuid, const std::string& path, WindowHandle parent) {
  d.ReadRequestThread.Clear();
  d.WriteRequestThread.Clear();
  d.TiloProgramThread.Clear();
  // What a host asks of its runs concerns those since this Init.
  d.lastReadRequest.Set(nullptr);
  d.lastNonBlockingRun.Set(nullptr);
  d.DevLastErr = kNoError;
  d.device_id = uuid;
  d.chosen_path = path;
  d.container_control = parent;
  d.is_device_attached = false;
  d.AttachedState = 0;
  d.AttachedButBroken = 0;
  d.RunMode = -1;
  d.DetailedInterfaceDataStructure.reset();
  d.deviceInUse = false;

  d.memory = TiloMemory::Create(_MEMORY_REGION::Make(kTiloRegionType, kTiloRegionStart, kTiloRegionSize));
  if (!d.memory) throw std::bad_alloc();

  d.wr_buffer = std::make_shared<std::vector<std::uint8_t>>(platform::kHidReportSize, 0);
  d.rd_buffer = std::make_shared<std::vector<std::uint8_t>>(platform::kHidReportSize, 0);
  d.read_request_available = false;

  RegisterForDeviceNotifications(d);
  Apply(d, Examine(d));
  StartSupervision(d);
  return d.AttachedState == 1;
}

}  // namespace

bool VexoDevice::Init(const std::string& uuid, WindowHandle parent) {
  return InitFor(*d_, uuid, {}, parent);
}

bool VexoDevice::InitAt(const std::string& uuid, const std::string& path, WindowHandle parent) {
  // An empty path would be no choice at all: Init's first match.
  if (path.empty()) throw std::invalid_argument("InitAt: no path given");
  return InitFor(*d_, uuid, path, parent);
}

bool VexoDevice::Final() {
  State& d = *d_;
  if (d.SysManager) d.SysManager->CancelAsync();
  // A non-blocking run that still reads it holds a reference of its own.
  d.memory.reset();
  return true;
}

void DeviceRemoved(State& d) {
  d.RunMode = -1;
  // A thread that is still opening the path holds the record itself.
  d.DetailedInterfaceDataStructure.reset();
}

void DeviceAttached(State& /*d*/) {
  // The place for work on attachment; the bridge needs none.
}

}  // namespace VexoLib
