// A HEX file read once for `flash`: the check of its text, and the SHA-256 of its bytes for the
// log, from the same reading.
#pragma once

#include <optional>
#include <string>

#include "vexolib/HexFileCheck.h"

namespace Vexo {

struct ImageFile {
  VexoLib::HexFileCheck check;
  std::string sha256;  // of the bytes the check read
};

// The file at `path` read and checked, or nullopt with `why` ("is a directory", "cannot open
// ...: No such file or directory") when it cannot be read at all.
std::optional<ImageFile> ReadImageFile(const std::string& path, std::string& why);

}  // namespace Vexo
