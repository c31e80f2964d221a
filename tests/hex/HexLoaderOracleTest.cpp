// Compares the loader, in its array and its stream form, with srec_cat on random Intel HEX files and on the firmware image.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HexCode.h"
#include "HexLoader.h"
#include "HexText.h"
#include "MemoryRegion.h"

namespace {

namespace fs = std::filesystem;
using namespace hextest;

bool SrecCatInstalled() {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): one thread here
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::error_code ec;
    if (!dir.empty() && fs::exists(fs::path(dir) / "srec_cat", ec)) return true;
  }
  return false;
}

// The memory image srec_cat makes of `lines` for the region 0x4000..0x27FFF, filled with 0xFF.
std::vector<std::uint8_t> SrecCatImage(const std::vector<std::string>& lines, const fs::path& dir,
                                       const std::string& name) {
  const fs::path hex = dir / (name + ".hex");
  const fs::path bin = dir / (name + ".bin");
  {
    std::ofstream out(hex);
    for (const std::string& line : lines) out << line << '\n';
  }
  const std::string command = "srec_cat '" + hex.string() +
                              "' -Intel -crop 0x4000 0x28000 "
                              "-offset -0x4000 -fill 0xFF 0x0000 0x24000 -o '" +
                              bin.string() + "' -Binary 2>/dev/null";
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the test's own thread is the only one
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(bin, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> LoaderImage(const std::vector<std::string>& lines) {
  const auto region = VexoLib::_MEMORY_REGION::Make(
      VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart, VexoLib::kTiloRegionSize);
  const auto memory = VexoLib::TiloMemory::Create(region);
  std::ostringstream errors;
  EXPECT_TRUE(VexoLib::LoadIntelHex(lines, region, memory->Image(), errors)) << errors.str();
  const auto image = memory->Image();
  return {image.begin(), image.end()};
}

// The same lines as one text, read by the stream form.
std::vector<std::uint8_t> StreamImage(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const auto region = VexoLib::_MEMORY_REGION::Make(
      VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart, VexoLib::kTiloRegionSize);
  const auto memory = VexoLib::TiloMemory::Create(region);
  std::istringstream in(text);
  std::ostringstream errors;
  EXPECT_TRUE(VexoLib::LoadIntelHex(in, region, memory->Image(), errors)) << errors.str();
  const auto image = memory->Image();
  return {image.begin(), image.end()};
}

void ExpectSameImage(const std::vector<std::uint8_t>& ours,
                     const std::vector<std::uint8_t>& oracle) {
  ASSERT_EQ(ours.size(), oracle.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(int{ours[i]}, int{oracle[i]})
        << "first difference at byte address 0x" << std::hex << i + 0x4000;
  }
}

// Records wholly inside or wholly outside the region (a record that straddles its start is
// skipped whole by the loader but cut by srec_cat), never overlapping, never crossing a 64 KiB
// boundary, in random order and letter case, among other record types.
std::vector<std::string> RandomHexFile(std::mt19937& rng, std::size_t records) {
  std::vector<std::string> lines;
  std::vector<bool> used(0x40000, false);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::uint32_t> anyByte(0, 255);
  std::uint16_t upper = 0;
  while (lines.size() < records) {
    const Case letters = percent(rng) < 50 ? Case::kUpper : Case::kLower;
    const int kind = percent(rng);
    if (kind < 10) {
      upper = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 3)(rng));
      lines.push_back(Record(0x04, 0, {0, static_cast<std::uint8_t>(upper)}, letters));
      continue;
    }
    if (kind < 12) {  // start addresses: no data
      lines.push_back(Record(kind == 10 ? 0x03 : 0x05, 0, {0x00, 0x00, 0x40, 0x00}, letters));
      continue;
    }
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 32)(rng);
    const auto last = static_cast<std::uint32_t>(0x10000 - n);
    const auto address =
        static_cast<std::uint16_t>(std::uniform_int_distribution<std::uint32_t>(0, last)(rng));
    const std::uint32_t a = std::uint32_t{upper} << 16 | address;
    const bool inside = a >= 0x4000 && a + n <= 0x28000;
    const bool outside = a + n <= 0x4000 || a >= 0x28000;
    if (!inside && !outside) continue;
    bool free = true;
    for (std::size_t k = 0; k < n; ++k) free = free && !used[a + k];
    if (!free) continue;
    std::vector<std::uint8_t> data(n);
    for (std::size_t k = 0; k < n; ++k) {
      used[a + k] = true;
      data[k] = static_cast<std::uint8_t>(anyByte(rng));
    }
    lines.push_back(Record(0x00, address, data, letters));
  }
  lines.push_back(percent(rng) < 50 ? kEndOfFile : ":00000001ff");
  return lines;
}

class SrecCatOracle : public testing::Test {
 protected:
  void SetUp() override {
    if (!SrecCatInstalled()) GTEST_SKIP() << "srec_cat not installed (Debian package srecord)";
    // A folder of its own, so that test processes running side by side never share files.
    dir_ = fs::path(testing::TempDir()) / ("hex_oracle_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
};

TEST_F(SrecCatOracle, RandomFilesGiveTheSameImage) {
  std::mt19937 rng(20240611);
  for (int file = 0; file < 4; ++file) {
    SCOPED_TRACE("file " + std::to_string(file));
    const std::vector<std::string> lines = RandomHexFile(rng, 2000);
    const auto oracle = SrecCatImage(lines, dir_, "random" + std::to_string(file));
    ExpectSameImage(LoaderImage(lines), oracle);
    ExpectSameImage(StreamImage(lines), oracle);
  }
}

TEST_F(SrecCatOracle, FirmwareImageGivesTheSameImage) {
  const auto oracle = SrecCatImage(HexCode::Lines, dir_, "firmware");
  ExpectSameImage(LoaderImage(HexCode::Lines), oracle);
  ExpectSameImage(StreamImage(HexCode::Lines), oracle);
}

}  // namespace
