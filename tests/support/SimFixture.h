// A simulated world for one test, with a Vexo device model ready to plug in.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Codes.h"
#include "DeviceOps.h"
#include "SimWorld.h"
#include "VexoBridge.h"
#include "vexolib/VexoDevice.h"

namespace VexoLib::testing {

// Tests name the codes as the library does.
using namespace VexoLib::codes;  // NOLINT(google-build-using-namespace)

class SimTest : public ::testing::Test {
 protected:
  sim::World world;
  std::shared_ptr<emulator::VexoBridge> vexo = std::make_shared<emulator::VexoBridge>();

  static VexoDevice::State& Fields(VexoDevice& device) { return DeviceAccess::Of(device); }
};

}  // namespace VexoLib::testing
