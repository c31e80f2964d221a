// The hidraw ioctls a HID stack asks of a node before it uses it: the size of the report
// descriptor and the descriptor itself. Wine's HID bus, for one, builds its HID device from the
// descriptor and leaves a node alone that cannot give it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vexo_node {

// The bytes the ioctl `command` gives back, or nothing for one that hidraw does not know
// (ENOTTY).
std::optional<std::vector<std::uint8_t>> HidrawIoctlAnswer(unsigned command);

}  // namespace vexo_node
