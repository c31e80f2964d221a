// TILO_ZE_update_demo: the dialogue of TILO_ZE_update, unchanged, against an emulated Vexo
// bridge and Tilo unit in real time, so that the whole update can be seen without hardware.
//
//   printf '19x' | TILO_ZE_update_demo          1, then 9 at the warning, then any key
//   TILO_ZE_update_demo --speed 10             interactive, ten times faster
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DebugEcho.h"
#include "HexCode.h"
#include "HexLoader.h"
#include "MemoryRegion.h"
#include "SimWorld.h"
#include "TestImage.h"
#include "TiloUnit.h"
#include "VexoBridge.h"
#include "console/StandardConsole.h"
#include "flow/UpdateFlow.h"
#include "process/StandardStreams.h"

namespace {

// The demo's only option; the product has none.
bool ParseSpeed(int argc, char** argv, double& speed) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--speed" && i + 1 < argc) {
      char* end = nullptr;
      speed = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(speed > 0)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The image as the library loads it, to compare the unit's flash with.
std::vector<std::uint8_t> FirmwareImage() {
  using namespace VexoLib;
  const auto region = _MEMORY_REGION::Make(kTiloRegionType, kTiloRegionStart, kTiloRegionSize);
  std::vector<std::uint8_t> image(std::size_t{kTiloRegionSize} * tiloBytesPerAddress, kBlankByte);
  std::ostringstream errors;
  LoadIntelHex(HexCode::Lines, region, image, errors);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Process::KeepStandardStreamsOpen()) return 1;
  double speed = 1.0;
  if (!ParseSpeed(argc, argv, speed)) {
    std::cerr << "usage: " << argv[0] << " [--speed N]   (N > 0: run N times faster)\n";
    return 2;
  }

  TiloUpdate::AnnounceTestImage();
  VexoLib::sim::World world(VexoLib::sim::ClockMode::Real, 1.0 / speed);
  auto vexo = std::make_shared<VexoLib::emulator::VexoBridge>();
  world.PlugVexo(vexo);
  auto echo = std::make_shared<TiloUpdate::demo::DebugEcho>();
  world.OnDebugOutput([echo](const std::string& line) { (*echo)(line); });
  std::cerr << "[demo] An emulated Vexo bridge with a Tilo unit behind it is plugged in";
  if (speed != 1.0) std::cerr << " (time runs " << speed << " times as fast)";
  std::cerr << ".\n";

  TiloUpdate::StandardConsole console;
  const int exitCode = TiloUpdate::Main(console);

  const bool same = vexo->Unit().Flash() == FirmwareImage();
  // On a line of its own: the dialogue may end right after an echoed key.
  std::cout << "\n[demo] The Tilo unit's flash " << (same ? "equals" : "does not equal")
            << " the firmware image (" << vexo->Unit().PacketsProgrammed()
            << " packets programmed).\n";
  return exitCode;
}
