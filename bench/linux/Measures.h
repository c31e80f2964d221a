// The two measures of the Linux backend against plain system calls; each prints its lines and
// is false when it could not run.
#pragma once

#include <string>
#include <vector>

namespace vexo_bench {

// Small batches, many rounds: both ways meet the same moments of the machine.
struct Settings {
  int rounds = 200;
  int perBatch = 10;
};

// Report round trips against a socket pair whose other end answers at once.
bool RoundTripsOnSocketPair(const Settings& settings);
// Report round trips against a device node that answers every request (the emulated bridge).
bool RoundTripsOnNode(const std::string& node, const Settings& settings);
// EnumerateHidInterfaces' walk of the sysfs tree at `sysRoot` against a plain walk of it.
bool Enumerations(const std::string& sysRoot, const Settings& settings);
// The walk that looks for the bridge against a plain one, on trees of its own of `sizes` HID
// devices each.
bool BridgeWalks(const std::vector<int>& sizes, const Settings& settings);

}  // namespace vexo_bench
