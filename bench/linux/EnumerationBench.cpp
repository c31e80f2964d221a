// The sysfs walk of EnumerateHidInterfaces against a plain walk that reads the same facts with
// plain system calls and fixed buffers: the class folder; per entry one readlink, the node's
// and the HID device's uevent; then, from the HID device up, the USB attributes the backend
// asks for, in the same order. Both must find the same interfaces with the same IDs.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Measures.h"
#include "PlainSysfs.h"
#include "Platform.h"
#include "Samples.h"
#include "linux/HidrawEnumerator.h"

namespace vexo_bench {

namespace {

using VexoLib::platform::HidInterface;

using namespace plain;

// Fills the list in the order of the hidraw numbers, which matters because Same compares position
// by position. An entry that lacks a needed fact is left out, and the walk goes on.
std::vector<HidInterface> PlainWalk(const std::string& sys) {
  const std::string classDir = sys + "/class/hidraw";
  const auto names = HidrawNodesInOrder(classDir);
  std::vector<HidInterface> found;
  for (const auto& [number, name] : names) {
    std::string entry = classDir;
    entry.append("/").append(name);
    std::array<char, PATH_MAX> link{};
    // readlink writes no terminating zero, so the path is later built from the returned length n.
    const ssize_t n = ::readlink(entry.c_str(), link.data(), link.size() - 1);
    const auto node = ReadSmall(entry + "/uevent");
    const auto hid = ReadSmall(entry + "/device/uevent");
    if (n < 0 || !node || !hid) continue;
    const auto devName = Value(*node, "DEVNAME");
    const auto hidId = Value(*hid, "HID_ID");
    unsigned bus = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    // All three hexadecimal fields must convert: "0003:000004D8:0000F1C5" gives vendor 0x4D8 and
    // product 0xF1C5, which Hex then pads to "04D8" and "F1C5".
    if (!devName || !hidId || std::sscanf(hidId->c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) {
      continue;
    }
    std::string base = "HID\\VID_";
    base.append(Hex(vendor, 4)).append("&PID_").append(Hex(product, 4));
    HidInterface iface{"/dev/" + *devName, {base, "HID_DEVICE"}};
    // The link is resolved by text alone: from /sys/class/hidraw, "../../devices/a/hidraw/hidraw0"
    // becomes /sys/devices/a/hidraw/hidraw0, and two Parent calls leave /sys/devices/a, the HID
    // device's folder.
    const std::string hidDir = Parent(Parent(Resolve(classDir, std::string(link.data(), static_cast<std::size_t>(n)))));
    iface.hardwareIds = PlainUsbIds(base, hidDir, sys);
    found.push_back(std::move(iface));
  }
  return found;
}

// The real tree goes through the platform's public function; another root needs an enumerator
// built on it, whose results are moved into the same type so that Same can compare them.
std::vector<HidInterface> BackendWalk(const std::string& sys) {
  if (sys == "/sys") return VexoLib::platform::EnumerateHidInterfaces();
  std::vector<HidInterface> found;
  for (auto& iface : VexoLib::platform::linux_backend::HidrawEnumerator(sys, "/dev").Enumerate()) {
    found.push_back(HidInterface{std::move(iface.path), std::move(iface.hardwareIds)});
  }
  return found;
}

// Passing both ends makes lists of different lengths unequal; the order of interfaces and of their
// IDs counts too.
bool Same(const std::vector<HidInterface>& a, const std::vector<HidInterface>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.path == y.path && x.hardwareIds == y.hardwareIds;
  });
}

}  // namespace

// Both walks run once untimed and must agree before anything is measured. An empty tree counts as
// success, which also keeps the divisor of the report above zero.
bool Enumerations(const std::string& sysRoot, const Settings& settings) {
  const auto expected = BackendWalk(sysRoot);
  if (expected.empty()) {
    std::printf("walk of %s: no HID interfaces there, nothing to measure\n", sysRoot.c_str());
    return true;
  }
  if (!Same(expected, PlainWalk(sysRoot))) {
    std::fprintf(stderr, "the walks of %s disagree\n", sysRoot.c_str());
    return false;
  }
  const auto timed = [&](auto walk) {
    return [&sysRoot, walk](Samples& into, int count) {
      for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        const auto found = walk(sysRoot);
        // The time is taken before the result is checked and destroyed, so neither is counted. An
        // empty result ends the batch as failed.
        into.Add(Clock::now() - start);
        if (found.empty()) return false;
      }
      return true;
    };
  };
  Samples backend;
  Samples plain;
  if (!Interleave(settings.rounds, settings.perBatch, timed(BackendWalk), backend, timed(PlainWalk),
                  plain)) {
    return false;
  }
  const auto devices = static_cast<double>(expected.size());
  Report("walk of " + sysRoot + ", per device (" + std::to_string(expected.size()) + ")", backend,
         plain, devices);
  return true;
}

}  // namespace vexo_bench
