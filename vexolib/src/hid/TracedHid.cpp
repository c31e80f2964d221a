#include "TracedHid.h"

#include "TraceFile.h"

namespace VexoLib::hid {

using trace::Quoted;

std::vector<platform::HidInterface> Enumerate() {
  auto found = platform::EnumerateHidInterfaces();
  if (trace::Active()) {
    std::string list = "[";
    for (const auto& iface : found) {
      if (list.size() > 1) list += ",";
      list += "{\"path\":" + Quoted(iface.path) + ",\"hardwareIds\":[";
      for (std::size_t i = 0; i < iface.hardwareIds.size(); ++i) {
        list += (i == 0 ? "" : ",") + Quoted(iface.hardwareIds[i]);
      }
      list += "]}";
    }
    trace::Event("enumerate", "\"found\":" + list + "]");
  }
  return found;
}

platform::HidIdentity Describe(const std::string& path) {
  auto identity = platform::DescribeHidInterface(path);
  if (trace::Active()) {
    trace::Event("identify", "\"path\":" + Quoted(path) + ",\"location\":" + Quoted(identity.location) +
                                 ",\"serial\":" + Quoted(identity.serialNumber));
  }
  return identity;
}

Opened Open(const std::string& path, platform::HidAccess access, platform::HidUse use) {
  auto opened = platform::OpenHid(path, access, use);
  const std::uint32_t handle = trace::Active() && opened.device ? trace::NextHandle() : 0;
  if (trace::Active()) {
    trace::Event("open", "\"path\":" + Quoted(path) + ",\"access\":\"" + trace::Word(access) + "\",\"use\":\"" +
                             trace::Word(use) + "\",\"result\":\"" + trace::Word(opened.error) + "\"" +
                             (handle != 0 ? ",\"handle\":" + std::to_string(handle) : std::string()));
  }
  Opened result;
  result.error = opened.error;
  if (opened.device) result.device = std::make_unique<Device>(std::move(opened.device), handle);
  return result;
}

platform::HidClaimed Claim(const std::string& path) {
  auto claimed = platform::ClaimHidInterface(path);
  if (trace::Active()) {
    trace::Event("claim", "\"path\":" + Quoted(path) + ",\"result\":\"" + trace::Word(claimed.error) + "\"");
  }
  return claimed;
}

void DeviceChangeTold() {
  if (trace::Active()) trace::Event("device-change", {});
}

Device::Device(std::unique_ptr<platform::HidDevice> device, std::uint32_t handle)
    : device_(std::move(device)), handle_(handle) {}

Device::~Device() {
  device_.reset();
  if (handle_ != 0) trace::Event("close", "\"handle\":" + std::to_string(handle_));
}

platform::TransferResult Device::Write(const platform::HidReport& report, std::uint32_t timeoutMs) {
  const auto result = device_->Write(report, timeoutMs);
  if (handle_ != 0) {
    trace::Event("write", "\"handle\":" + std::to_string(handle_) + ",\"bytes\":" +
                              trace::HexBytes(report.data(), report.size()) + ",\"timeoutMs\":" +
                              (timeoutMs == platform::kForever ? std::string("null") : std::to_string(timeoutMs)) +
                              ",\"result\":\"" + trace::Word(result) + "\"");
  }
  return result;
}

platform::TransferResult Device::Read(platform::HidReport& report, std::uint32_t timeoutMs) {
  const auto result = device_->Read(report, timeoutMs);
  if (handle_ != 0) {
    trace::Event("read", "\"handle\":" + std::to_string(handle_) + ",\"timeoutMs\":" +
                             (timeoutMs == platform::kForever ? std::string("null") : std::to_string(timeoutMs)) +
                             ",\"result\":\"" + trace::Word(result) + "\"" +
                             (result == platform::TransferResult::Done
                                  ? ",\"bytes\":" + trace::HexBytes(report.data(), report.size())
                                  : std::string()));
  }
  return result;
}

}  // namespace VexoLib::hid
