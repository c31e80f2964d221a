// Loading Intel HEX text into the memory image, given line by line or as a stream.
#include <iostream>
#include <sstream>

#include "DeviceOps.h"
#include "HexLoader.h"

namespace VexoLib {

namespace {

// The loader's parse-error line goes to standard output, or to the host's sink.
template <class Text>
bool Load(State& d, Text& code) {
  // Before Init or after Final there is no image to load into.
  if (!d.tiloMemoryRegion || !d.pTiloData) return false;
  const std::span<std::uint8_t> image{d.pTiloData.get(), d.ImageSize()};
  const auto sink = d.textSink;
  if (!sink || !*sink) return LoadIntelHex(code, *d.tiloMemoryRegion, image, std::cout);
  std::ostringstream line;
  const bool loaded = LoadIntelHex(code, *d.tiloMemoryRegion, image, line);
  if (!line.str().empty()) {
    try {
      (*sink)(TextKind::ParseError, line.str());
    } catch (...) {  // NOLINT(bugprone-empty-catch): a sink that throws loses its line
    }
  }
  return loaded;
}

}  // namespace

bool VexoDevice::OpenTiloHEXFile(std::span<const std::string> code) { return Load(*d_, code); }

bool VexoDevice::OpenTiloHEXFile(std::istream& text) { return Load(*d_, text); }

void VexoDevice::SetTextSink(TextSink sink) {
  d_->textSink = sink ? std::make_shared<const TextSink>(std::move(sink)) : nullptr;
}

}  // namespace VexoLib
