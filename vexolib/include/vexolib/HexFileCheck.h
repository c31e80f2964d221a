// A look at Intel HEX text before any device is touched: what OpenTiloHEXFile would make of
// it, loaded by the same rules into a scratch image of the Tilo unit's region, and what a
// programming run would then send. Stricter than the loader in one way: a line longer than any
// record can be is refused as soon as that is clear, rather than read to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "Export.h"

namespace VexoLib {

// A line of more characters than this (white space included) is refused by the check: the
// longest record is 521 characters, and this leaves room for white space around one.
inline constexpr std::size_t kLongestCheckedLine = 1024;

struct HexFileCheck {
  // The load ended without a bad line (at an end-of-file record or at the end of the text).
  bool loaded = false;
  // The line of the end-of-file record that ended the load; 0 when the text ended without one,
  // as a download that stopped half-way does, or a bad line came first.
  std::size_t endOfFileLine = 0;
  // After that record: the first line that holds anything but white space (the loader never
  // reads it: a second file joined to the first, say); 0 when there is none.
  std::size_t lineAfterEnd = 0;
  // Lines read, the bad one included; none after an end-of-file record.
  std::size_t lines = 0;
  // When not loaded: the bad line's number, counted from 1, and what is wrong with it: the
  // loader's own text for a parse error (OpenTiloHEXFile prints that one, after "Intel HEX line
  // N: "), a description for a line without its colon, a checksum that does not match and text
  // that could not be read (OpenTiloHEXFile prints nothing for those).
  std::size_t badLine = 0;
  std::string problem;
  // Image bytes the data records store, each counted once however often it is written, and the
  // data records skipped because their first byte lies below or above the region.
  std::size_t bytesInRegion = 0;
  std::size_t recordsBelowRegion = 0;
  std::size_t recordsAboveRegion = 0;
  // Where all the data records' bytes lie, inside the region or not: the lowest byte address
  // and one past the highest; both 0 without data. A file made for another device shows here.
  std::uint64_t dataBegin = 0;
  std::uint64_t dataEnd = 0;
  // The programming run's walk over the image: one entry per packet position (26 unit
  // addresses from the region's start), true where the run sends a program packet, false
  // where the position is blank and skipped; and the number of those packets.
  std::vector<bool> packetAt;
  std::size_t programPackets = 0;
  // The image as the load left it: the region's bytes from its first unit address, 0xFF where
  // nothing was stored; what OpenTiloHEXFile of the same text gives a fresh device object.
  std::vector<std::uint8_t> image;
};

// Reads `text` one line at a time (a line ends at LF, CR LF or CR), as OpenTiloHEXFile(std::istream&)
// does; memory stays bounded however long the text or its lines are.
VEXOLIB_API HexFileCheck CheckTiloHEXFile(std::istream& text);

}  // namespace VexoLib
