// A model of the Tilo unit behind the bridge: its bootloader and its program flash.
#pragma once

#include <optional>
#include <vector>

#include "Report.h"

namespace VexoLib::emulator {

class TiloUnit {
 public:
  TiloUnit();

  // The answers to one 0x34 message (the whole report, ID in byte 0).
  std::vector<Report> Handle(const Report& written);

  [[nodiscard]] bool Gone() const { return gone_; }

 private:
  bool gone_ = false;
};

}  // namespace VexoLib::emulator
