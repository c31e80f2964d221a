// Init with its attach decision, Final, and the removal and attach hooks.
#include <algorithm>
#include <new>

#include "Codes.h"
#include "DeviceOps.h"

namespace VexoLib {

namespace {

using namespace codes;

enum class Decision { NotFound, CannotOpen, NoAnswer, WrongMode, Attached };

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
  if (!GetTargetInfo(d)) return Decision::NoAnswer;
  if (d.RunMode != 0) return Decision::WrongMode;
  DeviceAttached(d);
  return Decision::Attached;
}

}  // namespace

bool VexoDevice::Init(const std::string& uuid, WindowHandle parent) {
  State& d = *d_;
  d.ReadRequestThread.Clear();
  d.WriteRequestThread.Clear();
  d.TiloProgramThread.Clear();
  d.DevLastErr = kNoError;
  d.device_id = uuid;
  d.container_control = parent;
  d.is_device_attached = false;
  d.AttachedState = 0;
  d.AttachedButBroken = 0;
  d.RunMode = -1;
  d.DetailedInterfaceDataStructure.reset();
  d.deviceInUse = false;

  d.tiloMemoryRegion =
      std::make_shared<const _MEMORY_REGION>(
          _MEMORY_REGION::Make(kTiloRegionType, kTiloRegionStart, kTiloRegionSize));
  const std::size_t imageSize = d.ImageSize();
  d.pTiloData = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[imageSize]);
  std::fill_n(d.pTiloData.get(), imageSize, kBlankByte);

  d.wr_buffer = std::make_shared<std::vector<std::uint8_t>>(platform::kHidReportSize, 0);
  d.rd_buffer = std::make_shared<std::vector<std::uint8_t>>(platform::kHidReportSize, 0);
  d.read_request_available = false;

  RegisterForDeviceNotifications(d);
  Apply(d, Examine(d));
  StartSupervision(d);
  return d.AttachedState == 1;
}

bool VexoDevice::Final() {
  State& d = *d_;
  if (d.SysManager) d.SysManager->CancelAsync();
  // A non-blocking run that still reads them holds references of its own.
  d.tiloMemoryRegion.reset();
  d.pTiloData.reset();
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
