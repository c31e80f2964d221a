// Lower-casing by culture-invariant rules, for comparing hardware IDs with the identifier.
#pragma once

#include <string>

namespace VexoLib {

// Maps the upper-case letters of Basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic
// to lower case; every other code unit stays as it is.
std::u16string LowerInvariant(std::u16string text);

}  // namespace VexoLib
