// Throughput of the Intel HEX loader in bytes of HEX text per second, and of srec_cat converting
// the same text to binary, for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HexCode.h"
#include "HexLoader.h"
#include "MemoryRegion.h"

namespace {

constexpr std::size_t kTextBytes = 50'000'000;

struct HexText {
  std::vector<std::string> lines;
  std::size_t bytes = 0;  // characters of all lines plus one line end each, as in a file
};

// Data records of `recordSize` bytes from byte address 0 upwards, with an extended-linear-address
// record at every 64 KiB, until about kTextBytes of text.
HexText MakeHexText(std::size_t recordSize) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::mt19937 rng(7);
  HexText text;
  std::uint32_t address = 0;
  auto add = [&text](std::string line) {
    text.bytes += line.size() + 1;
    text.lines.push_back(std::move(line));
  };
  while (text.bytes < kTextBytes) {
    if (address % 0x10000 == 0) {
      const std::uint32_t upper = address >> 16;
      std::vector<std::uint8_t> record{
          2, 0, 0, 4, static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
      unsigned sum = 0;
      std::string line = ":";
      for (std::uint8_t b : record) sum += b;
      record.push_back(static_cast<std::uint8_t>(0u - sum));
      for (std::uint8_t b : record) line += {kDigits[b >> 4], kDigits[b & 0xF]};
      add(std::move(line));
    }
    std::vector<std::uint8_t> record{static_cast<std::uint8_t>(recordSize),
                                     static_cast<std::uint8_t>(address >> 8),
                                     static_cast<std::uint8_t>(address), 0};
    for (std::size_t k = 0; k < recordSize; ++k) record.push_back(static_cast<std::uint8_t>(rng()));
    unsigned sum = 0;
    for (std::uint8_t b : record) sum += b;
    record.push_back(static_cast<std::uint8_t>(0u - sum));
    std::string line = ":";
    line.reserve(1 + 2 * record.size());
    for (std::uint8_t b : record) line += {kDigits[b >> 4], kDigits[b & 0xF]};
    add(std::move(line));
    address += static_cast<std::uint32_t>(recordSize);
  }
  text.lines.emplace_back(":00000001FF");
  text.bytes += 12;
  return text;
}

const HexText& Text(std::size_t recordSize) {
  static const HexText text16 = MakeHexText(16);
  static const HexText text32 = MakeHexText(32);
  return recordSize == 16 ? text16 : text32;
}

// Shown as "text=1.2G/s": bytes of HEX text per second, in powers of 1000.
void SetThroughput(benchmark::State& state, std::size_t bytes) {
  state.counters["text"] =
      benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate, benchmark::Counter::OneK::kIs1000);
}

// A region of 32 MiB from byte address 0, large enough to take every record of the text.
void BM_LoadIntelHex(benchmark::State& state) {
  const HexText& text = Text(static_cast<std::size_t>(state.range(0)));
  const auto region = VexoLib::_MEMORY_REGION::Make(1, 0, 0x1000000);
  const auto memory = VexoLib::TiloMemory::Create(region);
  std::ostringstream errors;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const bool ok = VexoLib::LoadIntelHex(text.lines, region, memory->Image(), errors);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
    if (!ok) state.SkipWithError("load failed");
  }
  SetThroughput(state, text.bytes);
}
BENCHMARK(BM_LoadIntelHex)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// The embedded firmware into the Tilo ZE region, as the updater does it.
void BM_LoadFirmware(benchmark::State& state) {
  const auto region = VexoLib::_MEMORY_REGION::Make(
      VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart, VexoLib::kTiloRegionSize);
  const auto memory = VexoLib::TiloMemory::Create(region);
  std::size_t bytes = 0;
  for (const std::string& line : HexCode::Lines) bytes += line.size() + 1;
  std::ostringstream errors;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    benchmark::DoNotOptimize(
        VexoLib::LoadIntelHex(HexCode::Lines, region, memory->Image(), errors));
    benchmark::ClobberMemory();
  }
  SetThroughput(state, bytes);
}
BENCHMARK(BM_LoadFirmware)->Unit(benchmark::kMicrosecond);

// srec_cat reading the same text from a file and writing it as binary. Wall time of the child.
void BM_SrecCatToBinary(benchmark::State& state) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the benchmark's own thread is the only one
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) {
    state.SkipWithError("srec_cat not installed (Debian package srecord)");
    return;
  }
  const HexText& text = Text(static_cast<std::size_t>(state.range(0)));
  const auto dir = std::filesystem::temp_directory_path();
  const auto hex = dir / "hex_loader_bench.hex";
  const auto bin = dir / "hex_loader_bench.bin";
  {
    std::ofstream out(hex);
    for (const std::string& line : text.lines) out << line << '\n';
  }
  const std::string command =
      "srec_cat '" + hex.string() + "' -Intel -o '" + bin.string() + "' -Binary";
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    // NOLINTNEXTLINE(concurrency-mt-unsafe): as above
    if (std::system(command.c_str()) != 0) state.SkipWithError("srec_cat failed");
  }
  SetThroughput(state, text.bytes);
  std::filesystem::remove(hex);
  std::filesystem::remove(bin);
}
BENCHMARK(BM_SrecCatToBinary)
    ->Arg(16)
    ->Arg(32)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
