// The device object on the simulated platform's virtual clock, where every pause and time-out
// costs no real time: what is measured is the library's own work.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "ProcessCpu.h"
#include "DeviceState.h"
#include "HexCode.h"
#include "HexLoader.h"
#include "SimWorld.h"
#include "TiloUnit.h"
#include "VexoBridge.h"
#include "programming/PacketWalk.h"
#include "vexolib/VexoDevice.h"

namespace {

using namespace VexoLib;

// CPU time of the whole process, every thread included.
// Init, Final and the object's end with no HID interface present: the search finds nothing,
// the worker starts and is stopped again.
void BM_InitWithNoDevice(benchmark::State& state) {
  sim::World world;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    VexoDevice device;
    benchmark::DoNotOptimize(device.Init(kVexoDeviceId, nullptr));
    device.Final();
  }
}
BENCHMARK(BM_InitWithNoDevice)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The walk over the Tilo ZE region with the embedded image loaded: 2836 packet positions,
// each built and tested for blankness.
void BM_PacketWalk(benchmark::State& state) {
  const auto region = _MEMORY_REGION::Make(kTiloRegionType, kTiloRegionStart, kTiloRegionSize);
  const auto memory = TiloMemory::Create(region);
  std::ostringstream errors;
  LoadIntelHex(HexCode::Lines, region, memory->Image(), errors);
  std::size_t positions = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    programming::PacketWalk walk(region.start(), region.size(), memory->Image());
    platform::HidReport command{};
    std::size_t blank = 0;
    while (!walk.Done()) blank += walk.Build(command) ? 1U : 0U;
    benchmark::DoNotOptimize(blank);
    positions = walk.Positions();
  }
  state.counters["positions"] = static_cast<double>(positions);
  state.counters["per_position"] = benchmark::Counter(
      static_cast<double>(positions) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PacketWalk)->Unit(benchmark::kMicrosecond);

// The console's whole update (Init, load, blocking run, Final) against an emulated unit that
// answers at once. On the virtual clock the specified pauses (about 46 s) take no real time,
// so the wall time is the run's overhead beyond them; cpu_ms counts every thread's CPU time.
void BM_ProgrammingRunOverhead(benchmark::State& state) {
  double cpu = 0;
  double simulatedMs = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    sim::World world;
    auto vexo = std::make_shared<emulator::VexoBridge>();
    world.PlugVexo(vexo);
    const double cpuBefore = VexoBench::ProcessCpuSeconds();
    const auto before = world.NowMs();
    {
      VexoDevice device;
      if (!device.Init(kVexoDeviceId, nullptr) || !device.OpenTiloHEXFile(HexCode::Lines) ||
          device.TiloProgram(true) != 0) {
        state.SkipWithError("the update did not complete");
      }
      device.Final();
    }
    simulatedMs += static_cast<double>(world.NowMs() - before);
    cpu += VexoBench::ProcessCpuSeconds() - cpuBefore;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu * 1000 / runs;
  state.counters["simulated_s"] = simulatedMs / 1000 / runs;
}
BENCHMARK(BM_ProgrammingRunOverhead)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
