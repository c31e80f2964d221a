// The Tilo ZE firmware that the updater carries: one Intel HEX record per element of Lines.
#pragma once

#include <string>
#include <vector>

class HexCode {
 public:
  HexCode() = default;

  // The records of tilo_ze_test_image.hex in file order, built from constants during static
  // initialisation. Read it from main or later, not from another static initialiser.
  static const std::vector<std::string>& Lines;
};
