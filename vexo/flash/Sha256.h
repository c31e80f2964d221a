// SHA-256 (FIPS 180-4), for the log's record of which image went into a unit: fed the file's
// bytes as they are read, once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vexo {

class Sha256 {
 public:
  Sha256();
  void Add(const void* data, std::size_t size);
  // The digest in 64 lower-case hexadecimal digits; the hash takes nothing more after it.
  std::string HexDigest();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

}  // namespace Vexo
