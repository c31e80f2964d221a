// A reference model of the Intel HEX loader's rules, written for clarity rather than speed: one
// character at a time, every field checked on its own, no tables. The loader fuzz target holds
// the library's loader to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VexoFuzz {

struct ModelResult {
  bool ok = true;           // what the loader returns
  bool parseError = false;  // the loader then also prints one line
};

// Loads `lines` into `image`, the bytes of the region of `size` unit addresses from unit address
// `start`, two bytes each.
ModelResult ModelLoad(const std::vector<std::string>& lines, std::uint32_t start,
                      std::uint32_t size, std::vector<std::uint8_t>& image);

}  // namespace VexoFuzz
