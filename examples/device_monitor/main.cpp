// The device monitor on real hardware: plug the Vexo bridge in and out and watch the events.
#include <iostream>
#include <string>
#include <thread>

#include "DeviceMonitor.h"

int main() {
  DeviceMonitor monitor(std::cout);
  std::cout << "Press Enter to quit.\n";
  std::thread enter([&monitor] {
    std::string line;
    std::getline(std::cin, line);
    monitor.RequestQuit();
  });
  const int code = monitor.Run();
  enter.join();
  return code;
}
