// hex_memory_bench [--megabytes N] [--runs N]: writes an Intel HEX file of about N MB (100 by
// default; data records of 16 random bytes from byte address 0 up, an extended-linear-address
// record every 64 KiB, so its image is some 36 MB), then loads it in several ways, each in a
// child process of its own, and prints each one's peak resident memory (wait4's ru_maxrss) and
// wall time, the smallest of the runs:
//   stream form   LoadIntelHex(std::istream&) into the Tilo ZE region's image, as
//                 OpenTiloHEXFile(std::istream&) does
//   check         CheckTiloHEXFile, which vexo flash runs before it touches a device
//   array form    every line read into a std::vector<std::string>, then LoadIntelHex(span), as a
//                 host had to hand the loader its text before the stream form
//   vexo flash    the tool itself (native library) on a machine without a bridge: the check,
//                 then "no bridge found"
//   objcopy       objcopy -I ihex -O binary FILE OUT, which holds the whole image
// The parent holds nothing large when it forks, so a child's peak is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HexLoader.h"
#include "MemoryRegion.h"
#include "vexolib/HexFileCheck.h"

namespace {

namespace fs = std::filesystem;

struct Measure {
  long peakKb = -1;  // -1: the child failed
  double seconds = 0;
};

// Runs `body` in a child; its exit code is the body's.
Measure InChild(const std::function<int()>& body) {
  // Whatever stdio holds would be written again by the child.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) m.peakKb = usage.ru_maxrss;
  return m;
}

int Exec(std::vector<std::string> argv, int wanted) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 1;
  return WIFEXITED(status) && WEXITSTATUS(status) == wanted ? 0 : 1;
}

// Written record by record, so that the parent never holds the text.
std::uint64_t WriteHexFile(const fs::path& path, std::uint64_t bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::mt19937 rng(7);
  std::ofstream out(path, std::ios::binary);
  std::uint64_t written = 0;
  std::uint32_t address = 0;
  std::string line;
  auto emit = [&](const std::vector<std::uint8_t>& record) {
    unsigned sum = 0;
    line.assign(1, ':');
    for (const std::uint8_t b : record) {
      sum += b;
      line.push_back(kDigits[b >> 4]);
      line.push_back(kDigits[b & 0xF]);
    }
    const auto check = static_cast<std::uint8_t>(0U - sum);
    line.push_back(kDigits[check >> 4]);
    line.push_back(kDigits[check & 0xF]);
    line.push_back('\n');
    out << line;
    written += line.size();
  };
  while (written < bytes) {
    if (address % 0x10000 == 0) {
      const std::uint32_t upper = address >> 16;
      emit({2, 0, 0, 4, static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
    }
    std::vector<std::uint8_t> record{16, static_cast<std::uint8_t>(address >> 8),
                                     static_cast<std::uint8_t>(address), 0};
    for (int k = 0; k < 16; ++k) record.push_back(static_cast<std::uint8_t>(rng()));
    emit(record);
    address += 16;
  }
  out << ":00000001FF\n";
  return address;  // bytes of image
}

const VexoLib::_MEMORY_REGION kRegion = VexoLib::_MEMORY_REGION::Make(
    VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart, VexoLib::kTiloRegionSize);

int StreamForm(const fs::path& file) {
  std::vector<std::uint8_t> image(std::size_t{kRegion.size()} * 2, VexoLib::kBlankByte);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream errors;
  return VexoLib::LoadIntelHex(in, kRegion, image, errors) ? 0 : 1;
}

int Check(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return VexoLib::CheckTiloHEXFile(in).loaded ? 0 : 1;
}

int ArrayForm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  std::vector<std::uint8_t> image(std::size_t{kRegion.size()} * 2, VexoLib::kBlankByte);
  std::ostringstream errors;
  return VexoLib::LoadIntelHex(lines, kRegion, image, errors) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = 100;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--megabytes") megabytes = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  std::string name = "hex_memory_bench_";
  name += std::to_string(getpid());
  const fs::path dir = fs::temp_directory_path() / name;
  fs::create_directories(dir);
  const fs::path file = dir / "big.hex";
  const fs::path out = dir / "big.bin";
  const std::uint64_t imageBytes = WriteHexFile(file, megabytes * 1000 * 1000);

  struct Way {
    const char* name;
    std::function<int()> body;
  };
  std::vector<Way> ways = {
      {"stream form", [&] { return StreamForm(file); }},
      {"check", [&] { return Check(file); }},
      {"array form", [&] { return ArrayForm(file); }},
#ifdef VEXO_TOOL_PATH
      {"vexo flash", [&] { return Exec({VEXO_TOOL_PATH, "flash", "--yes", file.string()}, 3); }},
#endif
      {"objcopy", [&] {
         return Exec({"objcopy", "-I", "ihex", "-O", "binary", file.string(), out.string()}, 0);
       }},
  };

  std::printf("%.1f MB of Intel HEX text, an image of %.1f MB, %d runs each (the smallest)\n",
              static_cast<double>(fs::file_size(file)) / 1e6, static_cast<double>(imageBytes) / 1e6,
              runs);
  std::printf("%-12s %14s %10s\n", "", "peak RSS (MB)", "time (s)");
  int failures = 0;
  // Interleaved, so that a busy moment of the machine does not fall on one way only.
  std::vector<Measure> best(ways.size(), Measure{-1, 1e9});
  for (int run = 0; run < runs; ++run) {
    for (std::size_t w = 0; w < ways.size(); ++w) {
      const Measure m = InChild(ways[w].body);
      if (m.peakKb < 0) {
        ++failures;
        continue;
      }
      if (best[w].peakKb < 0 || m.peakKb < best[w].peakKb) best[w].peakKb = m.peakKb;
      best[w].seconds = std::min(best[w].seconds, m.seconds);
    }
  }
  for (std::size_t w = 0; w < ways.size(); ++w) {
    if (best[w].peakKb < 0) {
      std::printf("%-12s %14s %10s\n", ways[w].name, "failed", "-");
    } else {
      std::printf("%-12s %14.1f %10.2f\n", ways[w].name, static_cast<double>(best[w].peakKb) / 1024.0,
                  best[w].seconds);
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return failures == 0 ? 0 : 1;
}
