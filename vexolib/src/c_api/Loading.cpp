// Loading Intel HEX text into the bridge's memory image: the text is checked whole first, in
// a scratch image, so that a bad line leaves the image as it was; then the same text is loaded.
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Bridge.h"
#include "vexolib/HexFileCheck.h"

using VexoLib::capi::OnBridge;

namespace {

using OpenText = std::function<std::unique_ptr<std::istream>()>;

void Tell(const VexoLib::HexFileCheck& check, vexo_load_info* info) {
  if (info == nullptr) return;
  *info = vexo_load_info{check.lines,          check.badLine,         check.endOfFileLine,
                         check.lineAfterEnd,   check.bytesInRegion,   check.programPackets};
}

vexo_status Load(vexo_bridge& b, const OpenText& open, vexo_load_info* info) {
  if (b.RunUnderWay()) return VEXO_E_BUSY;
  if (info != nullptr) *info = vexo_load_info{};
  b.loadProblem.clear();
  const auto checked = open();
  if (!checked) {
    b.loadProblem = "the file cannot be opened";
    return VEXO_E_CANNOT_READ;
  }
  const VexoLib::HexFileCheck check = VexoLib::CheckTiloHEXFile(*checked);
  Tell(check, info);
  if (!check.loaded) {
    b.loadProblem = "line " + std::to_string(check.badLine) + ": " + check.problem;
    return checked->bad() ? VEXO_E_CANNOT_READ : VEXO_E_BAD_FILE;
  }
  const auto text = open();
  if (!text) {
    b.loadProblem = "the file cannot be opened";
    return VEXO_E_CANNOT_READ;
  }
  if (!b.device.OpenTiloHEXFile(*text)) {
    b.loadProblem = "the file changed while it was read";
    return VEXO_E_BAD_FILE;
  }
  // A text with nothing for the unit's region loads, but a run of it would only erase the unit.
  if (check.programPackets > 0) b.imageLoaded = true;
  return VEXO_OK;
}

}  // namespace

extern "C" {

vexo_status vexo_bridge_load_file(vexo_bridge* bridge, const char* path, vexo_load_info* info) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    if (path == nullptr) return VEXO_E_INVALID_ARGUMENT;
    const std::string name = path;
    return Load(
        b,
        [&name]() -> std::unique_ptr<std::istream> {
          auto file = std::make_unique<std::ifstream>(name, std::ios::binary);
          if (!file->is_open()) return nullptr;
          return file;
        },
        info);
  });
}

vexo_status vexo_bridge_load_buffer(vexo_bridge* bridge, const char* text, size_t size,
                                    vexo_load_info* info) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    if (text == nullptr && size != 0) return VEXO_E_INVALID_ARGUMENT;
    const std::string copy = size == 0 ? std::string() : std::string(text, size);
    return Load(
        b, [&copy]() -> std::unique_ptr<std::istream> { return std::make_unique<std::istringstream>(copy); },
        info);
  });
}

vexo_status vexo_bridge_load_problem(vexo_bridge* bridge, char* buffer, size_t size, size_t* needed) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    return VexoLib::capi::CopyText(b.loadProblem, buffer, size, needed);
  });
}

}  // extern "C"
