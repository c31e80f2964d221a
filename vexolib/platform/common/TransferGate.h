// What holds between a HID handle's transfers and its Cancel (Platform.h): a cancel is sticky,
// a transfer that would begin after it fails at once instead, and a cancel is over only once
// the transfer under way has ended. Here as plain state: its owner guards it with the lock its
// own waits use and wakes them when it changes. LockedTransferGate does both for the backends
// that wait on the system's clock; the simulated platform uses its clock's lock.
#pragma once

namespace VexoLib::platform {

class TransferGate {
 public:
  // False once cancelled; otherwise a transfer is under way from now until End.
  [[nodiscard]] bool Begin() {
    if (cancelled_) return false;
    underWay_ = true;
    return true;
  }
  void End() { underWay_ = false; }
  void Cancel() { cancelled_ = true; }
  [[nodiscard]] bool Cancelled() const { return cancelled_; }
  [[nodiscard]] bool UnderWay() const { return underWay_; }

 private:
  bool cancelled_ = false;
  bool underWay_ = false;
};

}  // namespace VexoLib::platform
