// A device object attached to the emulated bridge, with the supervision worker stopped so that
// the outcome field keeps what the run or its caller stored.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "HexCode.h"
#include "SimFixture.h"
#include "TiloUnit.h"

namespace VexoLib::testing {

class ProgrammingTest : public SimTest {
 protected:
  static constexpr std::uint32_t kStart = 0x2000;
  static constexpr std::size_t kPositions = 2836;

  void SetUp() override {
    vexoId = world.PlugVexo(vexo);
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
    Fields(device).SysManager->CancelAsync();
    world.Sleep(200);
    world.ClearDebugOutput();
  }

  State& D() { return Fields(device); }
  emulator::TiloUnit& Unit() { return vexo->Unit(); }
  const std::vector<emulator::Report>& Frames() { return vexo->Unit().Frames(); }

  void LoadFirmware() { ASSERT_TRUE(device.OpenTiloHEXFile(HexCode::Lines)); }
  std::vector<std::uint8_t> Image() {
    return {D().memory->image.get(), D().memory->image.get() + D().ImageSize()};
  }
  void SetImageByte(std::uint32_t unitAddress, std::size_t second, std::uint8_t value) {
    D().memory->image.get()[std::size_t{unitAddress - kStart} * 2 + second] = value;
  }

  // A short command as the unit receives it: bytes 8 to 64 zero.
  static emulator::Report Short(std::uint8_t code, std::uint8_t check) {
    emulator::Report r{};
    const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x06, code, check};
    std::copy(std::begin(head), std::end(head), r.begin());
    return r;
  }
  static bool IsPacket(const emulator::Report& r) { return r[6] == 0x0A; }
  static std::uint32_t AddressOf(const emulator::Report& r) {
    return static_cast<std::uint32_t>(r[7] | r[8] << 8 | r[9] << 16 | r[10] << 24);
  }

  // The progress lines, one per packet position, in order.
  std::vector<std::string> ProgressLines() {
    std::vector<std::string> lines;
    for (const auto& line : world.DebugOutput()) {
      if (line.rfind("0x", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The debugger output without the progress lines.
  std::vector<std::string> Diagnostics() {
    std::vector<std::string> lines;
    for (const auto& line : world.DebugOutput()) {
      if (line.rfind("0x", 0) != 0) lines.push_back(line);
    }
    return lines;
  }

  VexoDevice device;
  sim::World::InterfaceId vexoId = 0;
};

}  // namespace VexoLib::testing
