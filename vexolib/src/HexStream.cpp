// Intel HEX text read from a stream one line at a time. The text is read in blocks; a line that
// lies inside one block is handed over as it is, and only a line that crosses into the next
// block is copied, no further than the rules read. So memory stays bounded however long the
// text or any of its lines is.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "HexLoader.h"

namespace VexoLib {

namespace {

// The first LF or CR in [p, end), or end.
const char* FindLineEnd(const char* p, const char* end) {
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  const char* limit = lf != nullptr ? static_cast<const char*>(lf) : end;
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(limit - p));
  return cr != nullptr ? static_cast<const char*>(cr) : limit;
}

// A line read in pieces, trimmed as the loader trims a whole line: its leading white space is
// dropped, the next kLongestRecord characters are kept, and of the rest only whether it holds
// anything but white space is remembered. That is all the rules can tell of the line.
class PieceByPieceLine {
 public:
  PieceByPieceLine() { kept_.reserve(kLongestRecord); }

  void Add(std::string_view piece) {
    for (const char c : piece) {
      if (kept_.size() < kLongestRecord) {
        if (!kept_.empty() || !IsHexSpace(c)) kept_ += c;
      } else if (!IsHexSpace(c)) {
        textBeyond_ = true;
        return;  // nothing more of this line can matter
      }
    }
  }

  // With text beyond the kept part, white space at its end lies inside the line and stays.
  [[nodiscard]] std::string_view Trimmed() const {
    std::string_view line = kept_;
    if (!textBeyond_) {
      while (!line.empty() && IsHexSpace(line.back())) line.remove_suffix(1);
    }
    return line;
  }

  void Clear() {
    kept_.clear();
    textBeyond_ = false;
  }

 private:
  std::string kept_;
  bool textBeyond_ = false;
};

}  // namespace

std::size_t ReadHexLines(std::istream& text, HexLineLoader& loader, std::size_t blockSize) {
  std::size_t number = 0;  // lines handed over
  if (text.fail()) {
    loader.Unreadable(1);
    return number;
  }
  std::vector<char> block(std::max<std::size_t>(blockSize, 1));
  PieceByPieceLine crossing;
  bool inCrossing = false;  // the current line began in an earlier block
  bool afterCr = false;     // the last block ended with CR: an LF that follows belongs to it

  for (;;) {
    text.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::streamsize got = text.gcount();
    if (got <= 0) break;
    const char* p = block.data();
    const char* const end = p + got;
    if (afterCr && *p == '\n') ++p;
    afterCr = false;

    while (p < end) {
      const char* const lineEnd = FindLineEnd(p, end);
      if (lineEnd == end) {
        crossing.Add({p, static_cast<std::size_t>(end - p)});
        inCrossing = true;
        break;
      }
      ++number;
      bool more = false;
      if (inCrossing) {
        crossing.Add({p, static_cast<std::size_t>(lineEnd - p)});
        more = loader.TrimmedLine(crossing.Trimmed(), number);
        crossing.Clear();
        inCrossing = false;
      } else {
        more = loader.Line({p, static_cast<std::size_t>(lineEnd - p)}, number);
      }
      if (!more) return number;
      p = lineEnd + 1;
      if (*lineEnd == '\r') {
        if (p == end) {
          afterCr = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
    }
  }

  if (text.bad()) {
    loader.Unreadable(number + 1);
    return number;
  }
  if (inCrossing) loader.TrimmedLine(crossing.Trimmed(), ++number);
  return number;
}

}  // namespace VexoLib
