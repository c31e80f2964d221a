// The HID interfaces that this process's programming runs claim right now. A claim holds an
// interface against other processes only; this process's own opens of it go on as before, so
// the backends look here before they test another process's claim.
#pragma once

#include <string>

namespace VexoLib::platform::own_claims {

// Counted: two runs of this process on one interface each add and remove once.
void Add(const std::string& path);
void Remove(const std::string& path);
[[nodiscard]] bool Holds(const std::string& path);

}  // namespace VexoLib::platform::own_claims
