// Device arrival and removal: the subscription of the parent window and the re-examination of
// the device on a device-change message.
#include <exception>

#include "../platform/Platform.h"
#include "Codes.h"
#include "DeviceOps.h"
#include "hid/TracedHid.h"

namespace VexoLib {

using namespace codes;

namespace {

void MarkUnusable(State& d) {
  d.AttachedState = 0;
  d.AttachedButBroken = 1;
}

// It does not tell arrival from removal: it decides by what it finds.
void Reexamine(State& d) {
  d.DevLastErr = kNoError;
  d.deviceInUse = false;
  if (CheckIfPresentAndGetUSBDevicePath(d) == 0) {
    d.AttachedState = 0;
    d.AttachedButBroken = 0;
    DeviceRemoved(d);
    return;
  }
  if (d.AttachedState != 0 && d.AttachedButBroken != 1) return;  // still attached
  const platform::HidOpenError opened = TestOpen(d.DetailedInterfaceDataStructure);
  if (opened != platform::HidOpenError::None) {
    // Unlike Init, a device that cannot be opened here counts as removed.
    d.deviceInUse = opened == platform::HidOpenError::Busy;
    MarkUnusable(d);
    DeviceRemoved(d);
    d.DevLastErr = kUnusable;
    return;
  }
  const bool answered = GetTargetInfo(d);
  if (DecideAfterQuery(answered, d.RunMode) != Decision::Attached) {
    MarkUnusable(d);
    d.DevLastErr = kUnusable;  // replaces the code the query set
    return;
  }
  DeviceAttached(d);
  d.AttachedState = 1;
  d.AttachedButBroken = 0;
}

}  // namespace

void RegisterForDeviceNotifications(State& d) {
  try {
    // The subscription lasts as long as the window. One that fails (a null window, as the
    // console passes) is ignored.
    platform::SubscribeToHidChanges(d.container_control);
  } catch (const platform::BindingError&) {  // NOLINT(bugprone-empty-catch)
    // A system without the means is a failed subscription too. Any other error (an exhausted
    // heap) reaches Init's caller, as the library's errors do.
  }
}

void VexoDevice::DeviceChange() {
  hid::DeviceChangeTold();
  try {
    Reexamine(*d_);
  } catch (const std::exception& e) {
    // The attachment fields keep what they had reached.
    ShowErrorMessage(e.what());
  } catch (...) {
    ShowErrorMessage("Unknown error while examining the device.");
  }
}

}  // namespace VexoLib
