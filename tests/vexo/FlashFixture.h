// vexo flash's tests: the tool against one emulated bridge.
#pragma once

#include "TiloUnit.h"
#include "ToolRun.h"

namespace VexoLib::testing {

class Flash : public ToolTest {
 protected:
  void SetUp() override { id = world.PlugVexo(vexo); }
  std::size_t Packets() const {
    std::size_t n = 0;
    for (const auto& frame : vexo->Unit().Frames()) n += frame[6] == 0x0A ? 1U : 0U;
    return n;
  }
  sim::World::InterfaceId id = 0;
};

}  // namespace VexoLib::testing
