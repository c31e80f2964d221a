// The Intel HEX loader on any array of lines (the input split at line feeds), into three regions:
// the Tilo ZE region, a small one at address 0 and one at the top of the 32-bit byte range. The
// result, the printed message and the whole memory image must equal the reference model's;
// AddressSanitizer watches every read and write. The same bytes as one text, read by the stream
// form in small blocks, must give what the array form gives for that text's lines.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "HexLoader.h"
#include "HexLoaderModel.h"
#include "MemoryRegion.h"

namespace {

struct Region {
  std::uint32_t start;
  std::uint32_t size;
};
constexpr Region kRegions[] = {
    {VexoLib::kTiloRegionStart, VexoLib::kTiloRegionSize},
    {0, 8},
    {0x7FFFFFF8, 0x10},
};

// The image before the load: a pattern that no record is likely to repeat, so that a byte
// written that should not have been shows up.
const std::vector<std::uint8_t>& Pattern(const Region& region) {
  static const auto patterns = [] {
    std::vector<std::vector<std::uint8_t>> all;
    for (const Region& r : kRegions) {
      std::vector<std::uint8_t> bytes(std::size_t{r.size} * 2);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
      }
      all.push_back(std::move(bytes));
    }
    return all;
  }();
  return patterns[static_cast<std::size_t>(&region - kRegions)];
}

std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char>(data[i]));
    }
  }
  return lines;
}

// Lines as the stream form ends them: at LF, CR LF or CR.
std::vector<std::string> SplitTextLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

void CheckStreamForm(const std::uint8_t* data, std::size_t size) {
  const auto region = VexoLib::_MEMORY_REGION::Make(1, VexoLib::kTiloRegionStart,
                                                    VexoLib::kTiloRegionSize);
  const std::size_t imageSize = std::size_t{VexoLib::kTiloRegionSize} * 2;
  std::vector<std::uint8_t> byArray(imageSize, 0xFF);
  std::ostringstream arrayMessage;
  const bool arrayOk =
      VexoLib::LoadIntelHex(SplitTextLines(data, size), region, byArray, arrayMessage);

  std::vector<std::uint8_t> byStream(imageSize, 0xFF);
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  VexoLib::HexLineLoader loader(region, byStream);
  // A block size from the input, so that lines cross blocks in every way.
  VexoLib::ReadHexLines(text, loader, size == 0 ? 1 : 1 + data[0] % 37);
  FUZZ_CHECK(!loader.Failed() == arrayOk);
  std::string streamMessage;
  if (loader.Fault() == VexoLib::HexFault::Parse) {
    streamMessage = "Intel HEX line " + std::to_string(loader.BadLine()) + ": " +
                    loader.Message() + "\n";
  }
  FUZZ_CHECK(streamMessage == arrayMessage.str());
  FUZZ_CHECK(byStream == byArray);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = SplitLines(data, size);
  for (const Region& region : kRegions) {
    const std::vector<std::uint8_t>& before = Pattern(region);

    // Exactly the image size on the heap, so that AddressSanitizer sees a write past its end.
    auto image = std::make_unique<std::uint8_t[]>(before.size());
    std::memcpy(image.get(), before.data(), before.size());
    std::ostringstream message;
    const bool ok = VexoLib::LoadIntelHex(
        lines, VexoLib::_MEMORY_REGION::Make(1, region.start, region.size),
        std::span<std::uint8_t>(image.get(), before.size()), message);

    std::vector<std::uint8_t> expected = before;
    const VexoFuzz::ModelResult model = VexoFuzz::ModelLoad(lines, region.start, region.size,
                                                            expected);
    FUZZ_CHECK(ok == model.ok);
    const std::string text = message.str();
    if (model.parseError) {
      FUZZ_CHECK(!text.empty() && text.back() == '\n' &&
                 text.find('\n') == text.size() - 1);  // one line
    } else {
      FUZZ_CHECK(text.empty());
    }
    FUZZ_CHECK(std::memcmp(image.get(), expected.data(), expected.size()) == 0);
  }
  CheckStreamForm(data, size);
  return 0;
}
