#include "PacketWalk.h"

#include <algorithm>
#include <array>

#include "../MemoryRegion.h"
#include "Frames.h"

namespace VexoLib::programming {

namespace {
constexpr std::uint64_t kAddressesPerPacket = tiloBytesPerPacket / tiloBytesPerAddress;
}  // namespace

PacketWalk::PacketWalk(std::uint32_t start, std::uint32_t size,
                       std::span<const std::uint8_t> image)
    : address_(start),
      end_(std::uint64_t{start} + size),
      image_(image),
      positions_(static_cast<std::size_t>((std::uint64_t{size} + kAddressesPerPacket - 1) /
                                          kAddressesPerPacket)) {}

bool PacketWalk::Build(Report& command) {
  PutProgramHeader(command, Address());
  std::array<std::uint8_t, tiloBytesPerPacket> taken{};
  std::size_t count = 0;
  bool blank = true;
  while (count < tiloBytesPerPacket) {
    // Never past the image, even for a region record that claims more than it holds.
    const std::uint8_t byte = read_ < image_.size() ? image_[read_] : kBlankByte;
    ++read_;
    const bool secondByte = count % tiloBytesPerAddress == 1;
    taken[count++] = byte;
    // The second byte of an odd unit address does not exist in the unit's flash; its value
    // does not make a packet worth sending.
    if (byte != kBlankByte && !(secondByte && address_ % 2 == 1)) blank = false;
    if (secondByte && ++address_ >= end_) break;
  }
  // A packet cut short at the region's end carries its bytes at the end of the data field.
  std::fill(command.begin() + kDataByte, command.begin() + kDataEnd, std::uint8_t{0});
  std::copy_n(taken.begin(), count, command.begin() + static_cast<std::ptrdiff_t>(kDataEnd - count));
  command[kCountByte] = static_cast<std::uint8_t>(count);
  ++walked_;
  return blank;
}

}  // namespace VexoLib::programming
