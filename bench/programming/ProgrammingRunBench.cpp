// Programs the embedded image on the simulated platform's real clock and reports how much
// the run takes beyond its own pauses, per exchange, and how much CPU
// time the whole process spends meanwhile. The run waits, it never spins: the CPU figure
// stays small however long the pauses are.
//
//   programming_run_bench [--scale S]   S: real milliseconds per simulated one (default 1)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ProcessCpu.h"
#include "DeviceState.h"
#include "HexCode.h"
#include "SimWorld.h"
#include "TiloUnit.h"
#include "VexoBridge.h"
#include "vexolib/VexoDevice.h"

int main(int argc, char** argv) {
  double scale = 1.0;
  if (argc == 3 && std::string(argv[1]) == "--scale") scale = std::strtod(argv[2], nullptr);
  if (!(scale > 0) || (argc != 1 && argc != 3)) {
    std::fprintf(stderr, "usage: %s [--scale S]\n", argv[0]);
    return 2;
  }

  using namespace VexoLib;
  sim::World world(sim::ClockMode::Real, scale);
  auto vexo = std::make_shared<emulator::VexoBridge>();
  world.PlugVexo(vexo);

  VexoDevice device;
  if (!device.Init(kVexoDeviceId, nullptr) || !device.OpenTiloHEXFile(HexCode::Lines)) {
    std::fprintf(stderr, "the emulated device did not attach\n");
    return 1;
  }

  const double cpuBefore = VexoBench::ProcessCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  const std::int32_t result = device.TiloProgram(true);
  const auto wallAfter = std::chrono::steady_clock::now();
  const double cpuAfter = VexoBench::ProcessCpuSeconds();

  const auto& frames = vexo->Unit().Frames();
  const std::size_t exchanges = frames.size();
  // 5 s after the update request and after the erase, 50 ms after every other command.
  const double pausesMs = (10000.0 + 50.0 * static_cast<double>(exchanges - 2)) * scale;
  const double wallMs = std::chrono::duration<double, std::milli>(wallAfter - wallBefore).count();
  const double beyondPerExchangeMs = (wallMs - pausesMs) / static_cast<double>(exchanges);
  const double cpuS = cpuAfter - cpuBefore;
  const bool flashOk = device.Final() && result == 0 && vexo->Unit().PacketsProgrammed() == 725;

  std::printf("programming run, real clock x%g, emulated unit answering at once\n", scale);
  std::printf("  result                      %d (%s)\n", result, flashOk ? "725 packets programmed" : "FAILED");
  std::printf("  exchanges                   %zu\n", exchanges);
  std::printf("  wall time                   %.1f ms\n", wallMs);
  std::printf("  the run's own pauses        %.1f ms\n", pausesMs);
  std::printf("  beyond pauses, per exchange %.3f ms   (target: at most 1 ms)\n", beyondPerExchangeMs);
  std::printf("  CPU time, whole process     %.3f s    (target: under 0.2 s)\n", cpuS);
  return flashOk ? 0 : 1;
}
