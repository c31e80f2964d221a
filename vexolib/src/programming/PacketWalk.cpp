#include "PacketWalk.h"

#include <algorithm>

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
  const std::uint64_t addresses = Done() ? 0 : std::min(kAddressesPerPacket, end_ - address_);
  const auto count = static_cast<std::size_t>(addresses) * tiloBytesPerAddress;
  // A packet cut short at the region's end carries its bytes at the end of the data field.
  std::uint8_t* const data = command.data() + kDataEnd - count;
  std::fill(command.data() + kDataByte, data, std::uint8_t{0});
  // Never past the image, even for a region record that claims more than it holds.
  const std::size_t held = read_ < image_.size() ? std::min(count, image_.size() - read_) : 0;
  if (held > 0) std::copy_n(image_.data() + read_, held, data);
  std::fill(data + held, data + count, kBlankByte);
  read_ += count;
  bool blank = true;
  for (std::size_t k = 0; k < count; k += tiloBytesPerAddress) {
    // The second byte of an odd unit address does not exist in the unit's flash; its value
    // does not make a packet worth sending.
    const bool oddAddress = (address_ + k / tiloBytesPerAddress) % 2 == 1;
    if (data[k] != kBlankByte || (!oddAddress && data[k + 1] != kBlankByte)) {
      blank = false;
      break;
    }
  }
  address_ += addresses;
  command[kCountByte] = static_cast<std::uint8_t>(count);
  ++walked_;
  return blank;
}

}  // namespace VexoLib::programming
