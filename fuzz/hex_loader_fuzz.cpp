// The Intel HEX loader on any array of lines (the input split at line feeds), into three regions:
// the Tilo ZE region, a small one at address 0 and one at the top of the 32-bit byte range. The
// result, the printed message and the whole memory image must equal the reference model's;
// AddressSanitizer watches every read and write.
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
  return 0;
}
