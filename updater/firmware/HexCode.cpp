#include "HexCode.h"

#include <iterator>
#include <string_view>

namespace {

// A table of literals compiles in moments; a braced initialiser of thousands of std::string
// objects takes minutes at -O2. EmbedHex.cmake generates the records from the image file.
constexpr std::string_view kRecords[] = {
#include "tilo_ze_records.inc"
};

const std::vector<std::string>& BuildLines() {
  static const std::vector<std::string> lines(std::begin(kRecords), std::end(kRecords));
  return lines;
}

}  // namespace

const std::vector<std::string>& HexCode::Lines = BuildLines();
