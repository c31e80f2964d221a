// The check of Intel HEX text against the Tilo unit's region, in a scratch image.
#include "vexolib/HexFileCheck.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "HexLoader.h"
#include "MemoryRegion.h"
#include "programming/PacketWalk.h"

namespace VexoLib {

// Tries a load without a device: the text passes through the line rules a device load uses, but
// into a local image. The loader fills that image and its marks, then the packet walk runs over
// the result. A failed load still gets its counts and packets, from what the lines before the bad
// one stored.
HexFileCheck CheckTiloHEXFile(std::istream& text) {
  // The region Init creates, and an image as blank as Init leaves it.
  const auto region = _MEMORY_REGION::Make(kTiloRegionType, kTiloRegionStart, kTiloRegionSize);
  std::vector<std::uint8_t> image(std::size_t{region.size()} * tiloBytesPerAddress, kBlankByte);
  std::vector<std::uint8_t> stored(image.size(), 0);

  HexLineLoader loader(region, image);
  loader.MarkStores(stored);
  HexFileCheck check;
  HexReadOptions options;
  // A line over this limit fails the check, while a device load sets no limit.
  options.longestLine = kLongestCheckedLine;
  options.lookPastEnd = true;
  const HexReading reading = ReadHexText(text, loader, options);
  check.lines = reading.lines;
  check.lineAfterEnd = reading.lineAfterEnd;
  check.endOfFileLine = loader.EndOfFileLine();
  check.loaded = !loader.Failed();
  if (!check.loaded) {
    check.badLine = loader.BadLine();
    check.problem = loader.Message();
  }
  // A byte stored twice counts once, and a stored byte equal to kBlankByte counts too, which the
  // image alone could not show.
  check.bytesInRegion = static_cast<std::size_t>(std::count(stored.begin(), stored.end(), 1));
  check.recordsBelowRegion = loader.RecordsBelow();
  check.recordsAboveRegion = loader.RecordsAbove();
  check.dataBegin = loader.DataBegin();
  check.dataEnd = loader.DataEnd();

  programming::PacketWalk walk(region.start(), region.size(), image);
  programming::Report packet{};
  check.packetAt.reserve(walk.Positions());
  while (!walk.Done()) check.packetAt.push_back(!walk.Build(packet));
  check.programPackets =
      static_cast<std::size_t>(std::count(check.packetAt.begin(), check.packetAt.end(), true));
  // Moved only now, since the walk needs the filled image.
  check.image = std::move(image);
  return check;
}

}  // namespace VexoLib
