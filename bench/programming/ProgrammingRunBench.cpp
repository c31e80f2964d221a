// The programming run through the real backend and the platform's real clock, against a device
// node that answers at once (the emulated bridge): how much longer the run takes than its own
// pauses, per exchange, side by side with the plain loop (PlainUpdate.h) that makes the same
// exchanges with the same pauses; and the CPU time of the whole process during the run. The
// order of the two changes from round to round.
//
//   tools/with-emulated-device --debug-log /dev/null -- programming_run_bench --node=/dev/hidraw2 [--rounds=N]
//
// Init and the load are not timed; the plain loop's time includes its two opens.
#include <syslog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "HexCode.h"
#include "PlainUpdate.h"
#include "ProcessCpu.h"
#include "vexolib/HexFileCheck.h"
#include "vexolib/VexoDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// The exchanges the run makes with the embedded image: the update request, the erase, every
// packet, a program-complete before each packet that follows blank positions, and the closing
// program-complete; and its pauses: 5 s after each of the first two, 50 ms after every other.
struct Plan {
  std::size_t exchanges = 0;
  double pausesMs = 0;
};

Plan PlanOfTheImage() {
  std::ostringstream text;
  for (const std::string& line : HexCode::Lines) text << line << '\n';
  std::istringstream in(text.str());
  const VexoLib::HexFileCheck check = VexoLib::CheckTiloHEXFile(in);
  std::size_t sent = 1;  // the closing program-complete
  bool pending = false;
  for (const bool packet : check.packetAt) {
    if (!packet) {
      pending = true;
      continue;
    }
    sent += pending ? 2 : 1;
    pending = false;
  }
  return {2 + sent, 10000.0 + 50.0 * static_cast<double>(sent)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Print(const char* what, std::vector<double> beyond) {
  std::sort(beyond.begin(), beyond.end());
  std::printf("  %-28s beyond the pauses, per exchange: min %.3f  median %.3f  max %.3f ms\n", what,
              beyond.front(), Median(beyond), beyond.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string node;
  int rounds = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--node=", 0) == 0) node = arg.substr(7);
    if (arg.rfind("--rounds=", 0) == 0) rounds = std::atoi(arg.c_str() + 9);
  }
  if (node.empty() || rounds < 1) {
    std::fprintf(stderr, "usage: %s --node=PATH [--rounds=N]\n", argv[0]);
    return 2;
  }
  openlog("programming_run_bench", 0, LOG_USER);
  const Plan plan = PlanOfTheImage();
  const auto image = UpdateCpu::PlainImage();
  const auto perExchange = [&](double wallMs) {
    return (wallMs - plan.pausesMs) / static_cast<double>(plan.exchanges);
  };

  std::vector<double> library;
  std::vector<double> plain;
  std::vector<double> cpu;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (round % 2 == 0)) {
        VexoLib::VexoDevice device;
        if (!device.Init("Vid_04d8&Pid_f1c5", nullptr) || !device.OpenTiloHEXFile(HexCode::Lines)) {
          std::fprintf(stderr, "no bridge at %s took the image\n", node.c_str());
          return 1;
        }
        const double cpuBefore = VexoBench::ProcessCpuSeconds();
        const auto start = Clock::now();
        const std::int32_t result = device.TiloProgram(true);
        const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cpu.push_back(VexoBench::ProcessCpuSeconds() - cpuBefore);
        device.Final();
        if (result != 0) {
          std::fprintf(stderr, "the run failed (%d)\n", result);
          return 1;
        }
        library.push_back(perExchange(wallMs));
      } else {
        const auto start = Clock::now();
        if (!UpdateCpu::PlainUpdate(node, image)) {
          std::fprintf(stderr, "the plain loop failed\n");
          return 1;
        }
        plain.push_back(perExchange(std::chrono::duration<double, std::milli>(Clock::now() - start).count()));
      }
    }
  }
  std::printf("programming run through the real backend, %zu exchanges, %.1f s of pauses, %d rounds\n",
              plan.exchanges, plan.pausesMs / 1000, rounds);
  Print("library (TiloProgram)", library);
  Print("plain write/read loop", plain);
  std::printf("  CPU time of the process during the run: median %.3f s\n", Median(cpu));
  return 0;
}
