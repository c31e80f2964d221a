// Loading Intel HEX text into the memory image, given line by line or as a stream.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "DeviceOps.h"
#include "HexLoader.h"
#include "vexolib/HexFileCheck.h"

namespace VexoLib {

namespace {

// The loader's parse-error line goes to standard output, or to the host's sink.
template <class Text>
bool Load(State& d, Text& code) {
  // Before Init or after Final there is no image to load into.
  if (!d.memory) return false;
  TiloMemory& memory = *d.memory;
  const auto sink = d.textSink;
  if (!sink || !*sink) return LoadIntelHex(code, memory.region, memory.Image(), std::cout);
  std::ostringstream line;
  const bool loaded = LoadIntelHex(code, memory.region, memory.Image(), line);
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

bool VexoDevice::OpenTiloImage(const HexFileCheck& checked) {
  // The check loads into an image of the same region, blank as Init leaves this one: its
  // bytes are what the text would have stored here.
  if (!d_->memory || !checked.loaded) return false;
  const std::span<std::uint8_t> image = d_->memory->Image();
  if (checked.image.size() != image.size()) return false;
  std::copy(checked.image.begin(), checked.image.end(), image.begin());
  return true;
}

void VexoDevice::SetTextSink(TextSink sink) {
  d_->textSink = sink ? std::make_shared<const TextSink>(std::move(sink)) : nullptr;
}

}  // namespace VexoLib
