#include "FirstIdMatch.h"

#include <algorithm>
#include <cstddef>

namespace VexoLib::platform::linux_backend {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// What the tail after the base can hold: "&REV_" with up to 8 hexadecimal digits, then "&MI_"
// with up to 8 (both read as numbers of at most 8 digits). Any text of these characters, no
// longer than that, is taken as one the tail could be: never too few candidates.
constexpr std::size_t kLongestTail = 5 + 8 + 4 + 8;

bool CouldBeInTail(std::string_view text) {
  if (text.size() > kLongestTail) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const char l = Lower(c);
    return (l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || l == '&' || l == '_' || l == 'r' || l == 'v' ||
           l == 'm' || l == 'i';
  });
}

}  // namespace

bool FirstIdContains(std::string_view firstId, std::string_view wanted) {
  if (wanted.size() > firstId.size()) return false;
  for (std::size_t at = 0; at + wanted.size() <= firstId.size(); ++at) {
    if (SameText(firstId.substr(at, wanted.size()), wanted)) return true;
  }
  return false;
}

bool FirstIdCanContain(std::string_view base, std::string_view wanted) {
  if (FirstIdContains(base, wanted)) return true;
  // Or it begins in the base's last `k` characters (none at all: it lies in the tail alone)
  // and runs on into the tail.
  for (std::size_t k = 0; k <= std::min(base.size(), wanted.size()); ++k) {
    if (SameText(base.substr(base.size() - k), wanted.substr(0, k)) && CouldBeInTail(wanted.substr(k))) {
      return true;
    }
  }
  return false;
}

}  // namespace VexoLib::platform::linux_backend
