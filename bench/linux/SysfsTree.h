// A sysfs tree of its own for the walks to read, laid out as the kernel lays it out (and as
// tools/with-emulated-device makes it): the Vexo bridge on USB among `devices - 1` other HID
// devices, USB ones with one or two interfaces and some on I2C. Made in a temporary folder
// (on tmpfs when /dev/shm is there, as the tool's tree is) and removed with the object.
#pragma once

#include <string>

namespace vexo_bench {

class SysfsTree {
 public:
  explicit SysfsTree(int devices);
  ~SysfsTree();
  SysfsTree(const SysfsTree&) = delete;
  SysfsTree& operator=(const SysfsTree&) = delete;

  // The tree's /sys; empty when it could not be made.
  [[nodiscard]] const std::string& Root() const { return root_; }
  // The bridge's node as the walks name it.
  [[nodiscard]] const std::string& BridgePath() const { return bridgePath_; }

 private:
  std::string folder_;
  std::string root_;
  std::string bridgePath_;
};

}  // namespace vexo_bench
