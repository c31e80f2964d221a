// Part 1 of the seam on Windows: each call hands the product's bound system functions to the
// rule that holds the Windows details.
#include <utility>

#include "../Platform.h"
#include "BoundCalls.h"
#include "BridgeClaim.h"
#include "HidFile.h"
#include "HidInterfaceWalk.h"
#include "HidNotification.h"

namespace VexoLib::platform {

std::vector<HidInterface> EnumerateHidInterfaces() {
  return win32::WalkHidInterfaces(win32::SetupApi());
}

// SetupAPI lists an interface's hardware IDs with the interface: there is nothing to spare.
std::vector<HidInterface> EnumerateHidInterfaces(const HidWanted& /*wanted*/) { return EnumerateHidInterfaces(); }

// The path is matched without regard to case; an empty or unlisted one gives an identity with
// nothing filled in.
HidIdentity DescribeHidInterface(const std::string& path) {
  return win32::IdentifyHidInterface(win32::SetupApi(), win32::Kernel32(), win32::Hid(), path);
}

struct HidDevice::Impl {
  std::unique_ptr<win32::HidFile> file;
};

HidDevice::HidDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete: unique_ptr cannot delete an incomplete type.
HidDevice::~HidDevice() = default;

// A BlockingWrites handle ignores timeoutMs. A Transfers handle cancels at the deadline and waits
// for the end, so a report that completed meanwhile still returns Done.
TransferResult HidDevice::Write(const HidReport& report, std::uint32_t timeoutMs) {
  return impl_->file->Write(report, timeoutMs);
}

// Only a handle opened for Transfers reads, others give FailedAtOnce; report changes only on Done,
// with byte 0 set to 0.
TransferResult HidDevice::Read(HidReport& report, std::uint32_t timeoutMs) {
  return impl_->file->Read(report, timeoutMs);
}

// Repeats the request at 1 ms intervals until the running transfer has ended, as a single one may
// come before it starts.
void HidDevice::Cancel() { impl_->file->Cancel(); }

HidOpened OpenHid(const std::string& path, HidAccess access, HidUse use) {
  auto opened = win32::OpenHidFile(win32::Kernel32(), path, access, use);
  // The file is null on every error, and Write, Read and Cancel need one, so no HidDevice is made.
  if (opened.error != HidOpenError::None) return {nullptr, opened.error};
  auto impl = std::make_unique<HidDevice::Impl>(HidDevice::Impl{std::move(opened.file)});
  return {std::make_unique<HidDevice>(std::move(impl)), HidOpenError::None};
}

struct HidClaim::Impl {
  std::unique_ptr<win32::BridgeClaim> claim;
};

HidClaim::HidClaim(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HidClaim::~HidClaim() = default;

HidClaimed ClaimHidInterface(const std::string& path) {
  auto claimed = win32::ClaimBridge(win32::Kernel32(), path);
  if (claimed.error != HidOpenError::None) return {nullptr, claimed.error};
  auto impl = std::make_unique<HidClaim::Impl>(HidClaim::Impl{std::move(claimed.claim)});
  return {std::make_unique<HidClaim>(std::move(impl)), HidOpenError::None};
}

// Empty for every path: no holder is looked up here.
std::string ClaimHolder(const std::string& /*path*/) { return {}; }

bool SubscribeToHidChanges(WindowHandle window) {
  return win32::SubscribeWindow(win32::RegisterDeviceNotification(), window);
}

}  // namespace VexoLib::platform
