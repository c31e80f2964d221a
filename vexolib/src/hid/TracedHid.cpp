/*
 * Wraps the platform's HID calls: each wrapper makes the real call first, then records its result
 * if a trace is under way, and hands that result on unchanged. Open gives a device a number while
 * tracing, and the Device it returns carries that number into its write, read and close events,
 * which ties those lines together. The event's text is built behind these tests, so an untraced
 * call skips the formatting.
 */
#include "TracedHid.h"

#include "TraceFile.h"

namespace VexoLib::hid {

namespace {

trace::Fields& Timeout(trace::Fields& fields, std::uint32_t timeoutMs) {
  // As long as the device takes: no number of milliseconds.
  return timeoutMs == platform::kForever ? fields.Null("timeoutMs") : fields.Number("timeoutMs", timeoutMs);
}

}  // namespace

std::vector<platform::HidInterface> Enumerate(const platform::HidWanted& wanted) {
  auto found = platform::EnumerateHidInterfaces(wanted);
  if (trace::Active()) {
    std::string list = "[";
    for (const auto& iface : found) {
      // Longer than the opening bracket means an entry is there already, so a comma comes first.
      // When nothing is found the list is [].
      if (list.size() > 1) list += ',';
      list += "{\"path\":";
      trace::AppendQuoted(list, iface.path);
      list += ",\"hardwareIds\":[";
      for (std::size_t i = 0; i < iface.hardwareIds.size(); ++i) {
        if (i != 0) list += ',';
        trace::AppendQuoted(list, iface.hardwareIds[i]);
      }
      list += "]}";
    }
    list += ']';
    trace::Event("enumerate", trace::Fields().Json("found", list));
  }
  return found;
}

platform::HidIdentity Describe(const std::string& path) {
  auto identity = platform::DescribeHidInterface(path);
  if (trace::Active()) {
    trace::Event("identify", trace::Fields()
                                 .Text("path", path)
                                 .Text("location", identity.location)
                                 .Text("serial", identity.serialNumber));
  }
  return identity;
}

Opened Open(const std::string& path, platform::HidAccess access, platform::HidUse use) {
  auto opened = platform::OpenHid(path, access, use);
  // 0 marks a device opened without a trace or not opened at all. Such a device stays unrecorded
  // for its whole life, even if a trace starts later.
  const std::uint32_t handle = trace::Active() && opened.device ? trace::NextHandle() : 0;
  if (trace::Active()) {
    trace::Fields fields;
    fields.Text("path", path)
        .Word("access", trace::Word(access))
        .Word("use", trace::Word(use))
        .Word("result", trace::Word(opened.error));
    if (handle != 0) fields.Number("handle", handle);
    trace::Event("open", fields);
  }
  Opened result;
  result.error = opened.error;
  if (opened.device) result.device = std::make_unique<Device>(std::move(opened.device), handle);
  return result;
}

platform::HidClaimed Claim(const std::string& path) {
  auto claimed = platform::ClaimHidInterface(path);
  if (trace::Active()) {
    trace::Event("claim", trace::Fields().Text("path", path).Word("result", trace::Word(claimed.error)));
  }
  return claimed;
}

void DeviceChangeTold() {
  if (trace::Active()) trace::Event("device-change");
}

Device::Device(std::unique_ptr<platform::HidDevice> device, std::uint32_t handle)
    : device_(std::move(device)), handle_(handle) {}

Device::~Device() {
  // Destroyed before the event is written, so the time of the close line falls after the release
  // and not before it.
  device_.reset();
  if (handle_ != 0) trace::Event("close", trace::Fields().Number("handle", handle_));
}

platform::TransferResult Device::Write(const platform::HidReport& report, std::uint32_t timeoutMs) {
  const auto result = device_->Write(report, timeoutMs);
  // The number alone is tested here; if the trace has stopped since the open, Event drops the
  // line.
  if (handle_ != 0) {
    trace::Fields fields;
    fields.Number("handle", handle_).Hex("bytes", report.data(), report.size());
    Timeout(fields, timeoutMs).Word("result", trace::Word(result));
    trace::Event("write", fields);
  }
  return result;
}

platform::TransferResult Device::Read(platform::HidReport& report, std::uint32_t timeoutMs) {
  const auto result = device_->Read(report, timeoutMs);
  if (handle_ != 0) {
    trace::Fields fields;
    fields.Number("handle", handle_);
    Timeout(fields, timeoutMs).Word("result", trace::Word(result));
    // With any other result the line has no bytes, so what the caller's buffer held before cannot
    // be mistaken for an answer.
    if (result == platform::TransferResult::Done) fields.Hex("bytes", report.data(), report.size());
    trace::Event("read", fields);
  }
  return result;
}

}  // namespace VexoLib::hid
