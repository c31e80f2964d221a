// Finds the Vexo bridge and tells what it found.
#include <vexolib/VexoDevice.h>

#include <iostream>

int main() {
  VexoLib::VexoDevice device;
  const bool attached = device.Init("Vid_04d8&Pid_f1c5", nullptr);
  std::cout << "Init " << (attached ? "true" : "false") << ", DeviceLastError "
            << device.DeviceLastError();
  if (attached) std::cout << ", firmware " << device.FirmwareVersion();
  std::cout << "\n";
  device.Final();
  return 0;
}
