// Lower-casing by culture-invariant rules, for comparing hardware IDs with the identifier.
#pragma once

#include <string>

namespace VexoLib {

// Maps the upper-case letters of Basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic
// in UTF-8 text to lower case; everything else, malformed bytes included, stays as it is.
std::string LowerInvariant(const std::string& text);

}  // namespace VexoLib
