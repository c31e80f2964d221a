// The smoke tests link this message box instead of the real one: under Wine's null display
// driver a real box blocks for good, and the tests want to see what would have been shown.
#pragma once

#include <string>
#include <vector>

namespace VexoLib::testing {

// The texts of the boxes shown so far in this process, oldest first.
std::vector<std::string> MessageBoxTexts();

}  // namespace VexoLib::testing
