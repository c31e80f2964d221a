// The device-interface detail record that discovery stores: cbSize, then the device path as a
// NUL-terminated UTF-16 string from byte 4. Held by shared ownership, so a thread that opens
// the path keeps the record it started with while discovery replaces or drops the member.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace VexoLib {

class DetailRecord {
 public:
  // A zero-filled block of `size` bytes from the C heap; null when it cannot be had.
  static std::shared_ptr<DetailRecord> Allocate(std::size_t size);

  [[nodiscard]] std::uint8_t* Bytes() { return bytes_.get(); }
  [[nodiscard]] std::size_t Size() const { return size_; }
  // The path up to its NUL, never past the record's end; empty when the record holds none.
  [[nodiscard]] std::u16string DevicePath() const;

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace VexoLib
