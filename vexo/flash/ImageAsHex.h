// The image a file check made, written back as Intel HEX text for OpenTiloHEXFile. `flash`
// reads its file once: the device object loads the very bytes the check accepted, so a pipe
// works, and a file that changes after the check changes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Vexo {

// Records for every byte of `image` (the region's bytes from byte address 0x4000) that is not
// blank (0xFF), then the end-of-file record. Loaded into a fresh device object, whose image is
// blank, they give exactly `image`.
std::string ImageAsHex(std::span<const std::uint8_t> image);

}  // namespace Vexo
