// The device monitor on the simulated platform, with a user who plugs the emulated bridge in,
// pulls it out and plugs it in again. The clock is virtual, so the run takes no real time and
// prints the same every time.
#include <iostream>
#include <memory>

#include "DeviceMonitor.h"
#include "SimWorld.h"
#include "VexoBridge.h"
#include "component/Thread.h"

int main() {
  VexoLib::sim::World world;
  auto bridge = std::make_shared<VexoLib::emulator::VexoBridge>();
  bridge->settings.version = {1, 4, 2, 0};
  DeviceMonitor monitor(std::cout);

  // Off the timer's 100 ms grid, so that the user's lines never meet the monitor's.
  VexoLib::Thread user([&] {
    world.Sleep(1050);
    std::cout << "(user plugs the bridge in)\n";
    const auto id = world.PlugVexo(bridge);
    world.Sleep(2000);
    std::cout << "(user pulls the bridge out)\n";
    world.Unplug(id);
    world.Sleep(2000);
    std::cout << "(user plugs the bridge in again)\n";
    world.PlugVexo(bridge);
    world.Sleep(2000);
    monitor.RequestQuit();
  });
  return monitor.Run();
}
