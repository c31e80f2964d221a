// Reads structured choices from a fuzzer's bytes. Past the end every read gives zeros, so any
// input, however short, describes one complete case. Written here rather than taken from
// libFuzzer's headers so the targets also build with g++ for the corpus replay in the tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace VexoFuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool Bool() { return (Byte() & 1) != 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t U32() { return std::uint32_t{U16()} | std::uint32_t{U16()} << 16; }
  // A value in [lo, hi], hi - lo below 2^16.
  std::uint32_t Range(std::uint32_t lo, std::uint32_t hi) {
    return lo + static_cast<std::uint32_t>(U16() % (hi - lo + 1));
  }
  // A length byte, then that many bytes (fewer at the end of the input).
  std::vector<std::uint8_t> Bytes(std::size_t maxLength) {
    const std::size_t wanted = Byte() % (maxLength + 1);  // before the room left is taken
    const std::size_t n = std::min(wanted, size_ - at_);
    std::vector<std::uint8_t> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }
  std::u16string Utf16(std::size_t maxUnits) {
    const std::size_t n = Byte() % (maxUnits + 1);
    std::u16string out;
    for (std::size_t i = 0; i < n && at_ < size_; ++i) out.push_back(static_cast<char16_t>(U16()));
    return out;
  }
  std::string Text(std::size_t maxLength) {
    const auto bytes = Bytes(maxLength);
    return {bytes.begin(), bytes.end()};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A broken expectation is a finding: say which, and stop the way a sanitizer would.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: fuzz expectation failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace VexoFuzz

#define FUZZ_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::VexoFuzz::Fail(__FILE__, __LINE__, #cond))
