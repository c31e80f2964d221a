// The library's threads are plain threads on Linux: nothing else needs to know of them.
#include "../Platform.h"

namespace VexoLib::platform {

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace VexoLib::platform
