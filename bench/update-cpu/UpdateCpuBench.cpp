// The CPU time of one whole update on the real clock against a device node (the emulated
// bridge), measured side by side with the plainest program that makes the same update: a
// write/poll/read loop on two descriptors that sends the same frames, waits the same pauses and
// writes the same lines to syslog. Runs alternate, so both meet the same machine.
//
//   tools/with-emulated-device --debug-log /dev/null -- update_cpu_bench --node=/dev/hidraw2 [--rounds=N]
//
// Each update takes about 47 s of pauses; a round is one of each.
#include <fcntl.h>
#include <poll.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "ProcessCpu.h"
#include "HexCode.h"
#include "vexolib/Trace.h"
#include "vexolib/VexoDevice.h"

namespace {

using Report = std::array<std::uint8_t, 65>;

// ---- the library ----------------------------------------------------------------------------

bool LibraryUpdate() {
  VexoLib::VexoDevice device;
  const bool ok = device.Init("Vid_04d8&Pid_f1c5", nullptr) &&
                  device.OpenTiloHEXFile(HexCode::Lines) && device.TiloProgram(true) == 0;
  device.Final();
  return ok;
}

// ---- the plain loop -------------------------------------------------------------------------

constexpr std::uint32_t kStart = 0x2000;
constexpr std::uint32_t kSize = 0x12000;

// The image as the library's loader builds it: 0xFF, then the data records inside the region.
std::vector<std::uint8_t> Image() {
  std::vector<std::uint8_t> image(std::size_t{kSize} * 2, 0xFF);
  std::uint32_t upper = 0;
  for (const std::string& line : HexCode::Lines) {
    const auto byte = [&](std::size_t at) {
      return static_cast<std::uint8_t>(std::stoul(line.substr(1 + at * 2, 2), nullptr, 16));
    };
    const std::uint8_t count = byte(0);
    const std::uint32_t address = std::uint32_t{byte(1)} << 8 | byte(2);
    const std::uint8_t type = byte(3);
    if (type == 4) upper = std::uint32_t{byte(4)} << 8 | byte(5);
    if (type != 0) continue;
    const std::uint32_t a = upper << 16 | address;
    if (a < kStart * 2 || a >= (kStart + kSize) * 2) continue;
    for (std::uint8_t k = 0; k < count && a - kStart * 2 + k < image.size(); ++k) {
      image[a - kStart * 2 + k] = byte(4 + k);
    }
  }
  return image;
}

bool Exchange(int wfd, int rfd, const Report& frame, std::uint8_t expect, bool echoAddress) {
  if (write(wfd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
  pollfd p{rfd, POLLIN, 0};
  if (poll(&p, 1, 8000) != 1) return false;
  std::array<std::uint8_t, 64> answer{};
  if (read(rfd, answer.data(), answer.size()) <= 0) return false;
  // Report byte i is answer[i - 1].
  if (answer[5] != expect) return false;
  return !echoAddress || std::equal(answer.begin() + 6, answer.begin() + 10, frame.begin() + 7);
}

Report Short(std::uint8_t code, std::uint8_t check) {
  Report r{};
  const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x06, code, check};
  std::copy(std::begin(head), std::end(head), r.begin());
  return r;
}

bool PlainUpdate(const std::string& node, const std::vector<std::uint8_t>& image) {
  const int wfd = open(node.c_str(), O_WRONLY | O_CLOEXEC);
  const int rfd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = wfd >= 0 && rfd >= 0;
  const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  syslog(LOG_DEBUG, "%s", "\nUPDATE STARTED\n");
  ok = ok && Exchange(wfd, rfd, Short(0x59, 0x39), 0x59, false);
  if (ok) pause(5000);
  ok = ok && Exchange(wfd, rfd, Short(0x01, 0xE1), 0x01, false);
  if (ok) {
    syslog(LOG_DEBUG, "%s", "\nERASE COMPLETED\n");
    pause(5000);
  }
  Report packet{};
  bool pending = false;
  for (std::uint32_t address = kStart, at = 0; ok && address < kStart + kSize;) {
    syslog(LOG_DEBUG, "0x%X\n", address);
    packet = Report{};
    const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x3F, 0x0A};
    std::copy(std::begin(head), std::end(head), packet.begin());
    for (std::size_t i = 0; i < 4; ++i) packet[7 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    std::size_t taken = 0;
    bool blank = true;
    while (taken < 52 && address < kStart + kSize) {
      const std::uint8_t first = image[at++];
      const std::uint8_t second = image[at++];
      if (first != 0xFF || (second != 0xFF && address % 2 == 0)) blank = false;
      packet[12 + taken++] = first;
      packet[12 + taken++] = second;
      ++address;
    }
    packet[11] = static_cast<std::uint8_t>(taken);
    if (taken < 52) {
      std::copy_backward(packet.begin() + 12, packet.begin() + 12 + static_cast<long>(taken), packet.begin() + 64);
      std::fill(packet.begin() + 12, packet.begin() + 64 - static_cast<long>(taken), std::uint8_t{0});
    }
    if (blank) {
      pending = true;
      continue;
    }
    if (pending) {
      ok = Exchange(wfd, rfd, Short(0x5A, 0xE7), 0x5A, false);
      pause(50);
      pending = false;
    }
    packet[64] = static_cast<std::uint8_t>(std::accumulate(packet.begin() + 12, packet.begin() + 64, 0U));
    ok = ok && Exchange(wfd, rfd, packet, 0x0A, true);
    pause(50);
  }
  ok = ok && Exchange(wfd, rfd, Short(0x5A, 0xE7), 0x5A, false);
  if (ok) {
    pause(50);
    syslog(LOG_DEBUG, "%s", "\nUPDATE COMPLETED\n");
  }
  if (wfd >= 0) close(wfd);
  if (rfd >= 0) close(rfd);
  return ok;
}

struct Figures {
  std::vector<double> cpu;
  std::vector<double> wall;
  [[nodiscard]] double MedianCpu() const { return Median(cpu); }
  [[nodiscard]] double MedianWall() const { return Median(wall); }
  void Print(const char* name) const {
    std::vector<double> sorted = cpu;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-34s CPU s  min %.3f  median %.3f  max %.3f  wall s median %.3f  (%zu runs)\n", name,
                sorted.front(), MedianCpu(), sorted.back(), MedianWall(), cpu.size());
  }

 private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

// One update of a kind, measured: its CPU time and its wall time.
template <class Update>
bool Measure(Figures& figures, Update&& update) {
  const double before = VexoBench::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  if (!update()) return false;
  figures.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  figures.cpu.push_back(VexoBench::ProcessCpuSeconds() - before);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string node;
  std::string tracePath;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--node=", 0) == 0) node = arg.substr(7);
    if (arg.rfind("--rounds=", 0) == 0) rounds = std::atoi(arg.c_str() + 9);
    if (arg.rfind("--trace=", 0) == 0) tracePath = arg.substr(8);
  }
  if (node.empty() || rounds < 1) {
    std::fprintf(stderr, "usage: %s --node=PATH [--rounds=N] [--trace=FILE]\n", argv[0]);
    return 2;
  }
  openlog("update_cpu_bench", 0, LOG_USER);
  const auto image = Image();
  Figures library;
  Figures traced;
  Figures plain;
  // Each round in the other order, so that every kind meets the same machine.
  for (int round = 0; round < rounds; ++round) {
    std::vector<int> kinds = {0, 1, 2};
    if (tracePath.empty()) kinds = {0, 2};
    if (round % 2 == 1) std::reverse(kinds.begin(), kinds.end());
    for (const int kind : kinds) {
      bool ok = true;
      if (kind == 0) ok = Measure(library, LibraryUpdate);
      if (kind == 1) {
        ok = Measure(traced, [&] {
          if (!VexoLib::StartTrace(tracePath, "update_cpu_bench")) return false;
          const bool updated = LibraryUpdate();
          VexoLib::StopTrace();
          return updated;
        });
      }
      if (kind == 2) ok = Measure(plain, [&] { return PlainUpdate(node, image); });
      if (!ok) {
        std::fprintf(stderr, "update of kind %d failed\n", kind);
        return 1;
      }
    }
    std::printf("round %d done\n", round + 1);
    std::fflush(stdout);
  }
  library.Print("library (Init, load, run)");
  if (!tracePath.empty()) traced.Print("library with a trace");
  plain.Print("plain write/poll/read loop");
  std::printf("library / plain: CPU %.2f\n", library.MedianCpu() / plain.MedianCpu());
  if (!tracePath.empty()) {
    std::printf("trace on / off: CPU %.3f, wall %.4f\n", traced.MedianCpu() / library.MedianCpu(),
                traced.MedianWall() / library.MedianWall());
  }
  return 0;
}
