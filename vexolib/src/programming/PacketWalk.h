// The walk over the region in packet positions of 26 unit addresses: builds each position's
// program packet and tells whether it is blank, so that the run sends only the others.
#pragma once

#include <cstdint>
#include <span>

#include "Frames.h"

namespace VexoLib::programming {

class PacketWalk {
 public:
  PacketWalk(std::uint32_t start, std::uint32_t size, std::span<const std::uint8_t> image);

  [[nodiscard]] bool Done() const { return address_ >= end_; }
  // The unit address of the position the next Build fills.
  [[nodiscard]] std::uint32_t Address() const { return static_cast<std::uint32_t>(address_); }
  [[nodiscard]] std::size_t Positions() const { return positions_; }
  [[nodiscard]] std::size_t Walked() const { return walked_; }

  // Fills bytes 0 to 63 of `command` with the next position's program packet and moves on;
  // true when the packet is blank. Byte 64, the check byte, is left to the sender.
  bool Build(Report& command);

 private:
  std::uint64_t address_;
  std::uint64_t end_;
  std::span<const std::uint8_t> image_;
  std::size_t read_ = 0;  // image read position
  std::size_t positions_;
  std::size_t walked_ = 0;
};

}  // namespace VexoLib::programming
