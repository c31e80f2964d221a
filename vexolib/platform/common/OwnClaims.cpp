/*
 * Counts claims per path in one process-wide map under its mutex; an entry exists only while its
 * count is above zero.
 */
#include "OwnClaims.h"

#include <map>
#include <mutex>

namespace VexoLib::platform::own_claims {

namespace {
struct Registry {
  std::mutex mutex;
  std::map<std::string, int> counts;
};
Registry& R() {
  static Registry registry;
  return registry;
}
}  // namespace

void Add(const std::string& path) {
  std::lock_guard lock(R().mutex);
  ++R().counts[path];
}

void Remove(const std::string& path) {
  std::lock_guard lock(R().mutex);
  auto it = R().counts.find(path);
  // After two adds, the first remove leaves 1 and the second erases; an unknown path is ignored.
  if (it != R().counts.end() && --it->second == 0) R().counts.erase(it);
}

bool Holds(const std::string& path) {
  std::lock_guard lock(R().mutex);
  return R().counts.count(path) != 0;
}

}  // namespace VexoLib::platform::own_claims
