// The walk that looks for the bridge (what Init, `vexo list` and the other commands make)
// against the plainest walk that finds the same: per entry of the class folder the HID
// device's uevent, and only for the Vexo bridge's vendor and product the node's uevent and the
// USB attributes above it. Both must give the same interface with the same IDs. Measured on
// trees of its own (SysfsTree.h) of 1, 16 and 256 HID devices, per device of the tree.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "SysfsTree.h"
#include "linux/HidrawEnumerator.h"

namespace vexo_bench {

namespace {

using namespace plain;
using VexoLib::platform::HidWanted;
using VexoLib::platform::linux_backend::HidrawEnumerator;

constexpr const char* kVexoId = "vid_04d8&pid_f1c5";

struct Found {
  std::string path;
  std::vector<std::string> hardwareIds;
  bool operator==(const Found&) const = default;
};

// The bridge's IDs, as the USB device above its HID device gives them.
std::vector<std::string> PlainIds(const std::string& classDir, const std::string& entry, const std::string& sys) {
  const std::string base = "HID\\VID_04D8&PID_F1C5";
  std::array<char, PATH_MAX> link{};
  const ssize_t n = ::readlink(entry.c_str(), link.data(), link.size() - 1);
  if (n < 0) return {base, "HID_DEVICE"};
  const std::string hidDir = Parent(Parent(Resolve(classDir, std::string(link.data(), static_cast<std::size_t>(n)))));
  return PlainUsbIds(base, hidDir, sys);
}

std::vector<Found> PlainBridgeWalk(const std::string& sys) {
  const std::string classDir = sys + "/class/hidraw";
  const auto names = HidrawNodesInOrder(classDir);
  std::vector<Found> found;
  for (const auto& [number, name] : names) {
    const std::string entry = classDir + "/" + name;
    const auto hid = ReadSmall(entry + "/device/uevent");
    const auto hidId = hid ? Value(*hid, "HID_ID") : std::nullopt;
    unsigned bus = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    if (!hidId || std::sscanf(hidId->c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) continue;
    if (vendor != 0x04D8 || product != 0xF1C5) continue;
    const auto node = ReadSmall(entry + "/uevent");
    const auto devName = node ? Value(*node, "DEVNAME") : std::nullopt;
    if (!devName) continue;
    found.push_back({"/dev/" + *devName, PlainIds(classDir, entry, sys)});
  }
  return found;
}

std::vector<Found> Listed(std::vector<VexoLib::platform::linux_backend::HidrawInterface> interfaces,
                          const std::string& id) {
  std::vector<Found> found;
  for (auto& iface : interfaces) {
    std::string first = iface.hardwareIds.empty() ? std::string() : iface.hardwareIds.front();
    for (char& c : first) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (first.find(id) != std::string::npos) found.push_back({std::move(iface.path), std::move(iface.hardwareIds)});
  }
  return found;
}

// The backend's walk for the bridge, as Init and FindBridges ask for it.
std::vector<Found> BackendBridgeWalk(const std::string& sys) {
  return Listed(HidrawEnumerator(sys, "/dev").Enumerate(HidWanted{kVexoId, {}}), kVexoId);
}

// The walk before candidates were told apart: every interface's IDs, then the match.
std::vector<Found> WholeWalk(const std::string& sys) {
  return Listed(HidrawEnumerator(sys, "/dev").Enumerate(), kVexoId);
}

// Everything `vexo flash` asks of sysfs before its run: the walk for the bridge and its port and
// serial (FindBridges), the chosen one's entry, port and serial (ExamineBridge), and its entry
// once more for Init's discovery (InitAt).
std::vector<Found> CommandLookups(const std::string& sys) {
  const HidrawEnumerator enumerator(sys, "/dev");
  auto found = Listed(enumerator.Enumerate(HidWanted{kVexoId, {}}), kVexoId);
  if (found.size() != 1) return {};
  const std::string path = found.front().path;
  if (enumerator.Identity(path).location.empty()) return {};
  if (enumerator.Enumerate(HidWanted{{}, path}).size() != 1 || enumerator.Identity(path).location.empty()) return {};
  if (enumerator.Enumerate(HidWanted{kVexoId, path}).size() != 1) return {};
  return found;
}

using Walk = std::vector<Found> (*)(const std::string&);

Batch Timed(const std::string& sys, Walk walk) {
  return [sys, walk](Samples& into, int count) {
    for (int i = 0; i < count; ++i) {
      const auto start = Clock::now();
      const auto found = walk(sys);
      into.Add(Clock::now() - start);
      if (found.size() != 1) return false;
    }
    return true;
  };
}

}  // namespace

bool BridgeWalks(const std::vector<int>& sizes, const Settings& settings) {
  for (const int devices : sizes) {
    const SysfsTree tree(devices);
    if (tree.Root().empty()) {
      std::fprintf(stderr, "could not make a tree of %d devices\n", devices);
      return false;
    }
    const auto expected = PlainBridgeWalk(tree.Root());
    if (expected.size() != 1 || expected.front().path != tree.BridgePath() || BackendBridgeWalk(tree.Root()) != expected ||
        WholeWalk(tree.Root()) != expected || CommandLookups(tree.Root()) != expected) {
      std::fprintf(stderr, "the walks of the tree of %d devices disagree\n", devices);
      return false;
    }
    const std::string what = std::to_string(devices) + " devices";
    const auto per = static_cast<double>(devices);
    const struct {
      const char* name;
      Walk walk;
    } ways[] = {{"walk for the bridge", BackendBridgeWalk},
                {"  vexo flash's lookups", CommandLookups},
                {"  whole walk, then the match", WholeWalk}};
    for (const auto& way : ways) {
      Samples backend;
      Samples plainSamples;
      if (!Interleave(settings.rounds, settings.perBatch, Timed(tree.Root(), way.walk), backend,
                      Timed(tree.Root(), PlainBridgeWalk), plainSamples)) {
        return false;
      }
      Report(std::string(way.name) + ", " + what + ", per device", backend, plainSamples, per);
    }
  }
  return true;
}

}  // namespace vexo_bench
