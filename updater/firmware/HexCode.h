// The firmware image that the updater carries: one Intel HEX record per element of Lines.
#pragma once

#include <string>
#include <vector>

class HexCode {
 public:
  HexCode() = default;

  // The records of the image file the build embedded (VEXO_FIRMWARE_HEX, or else the test image
  // tilo_ze_test_image.hex; TestImage.h tells which) in file order, built from constants during
  // static initialisation. Read it from main or later, not from another static initialiser.
  static const std::vector<std::string>& Lines;
};
