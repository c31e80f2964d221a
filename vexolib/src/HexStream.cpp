// Intel HEX text read from a stream one line at a time. The text is read in blocks; a line that
// lies inside one block is handed over as it is, and only a line that crosses into the next
// block is copied, no further than the rules read. So memory stays bounded however long the
// text or any of its lines is.
#include <algorithm>
#include <cstring>
#include <optional>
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
    length_ += piece.size();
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

  // The load ends at this line whatever the rest of it holds: its first character other than
  // white space is not the record's colon.
  [[nodiscard]] bool Decided() const { return !kept_.empty() && kept_.front() != ':'; }
  // Characters added so far, white space included.
  [[nodiscard]] std::size_t Length() const { return length_; }

  void Clear() {
    kept_.clear();
    textBeyond_ = false;
    length_ = 0;
  }

 private:
  std::string kept_;
  bool textBeyond_ = false;
  std::size_t length_ = 0;
};

// The text after an end-of-file record, looked through for the first line that holds anything
// but white space, counting lines as the reader does.
class TextAfterEnd {
 public:
  // `endLine` is the record's line; `endedByCr`: its line ended at a CR, whose LF may follow.
  TextAfterEnd(std::size_t endLine, bool endedByCr) : line_(endLine + 1), afterCr_(endedByCr) {}

  // True once such a line is found in [p, end); Line() is then its number.
  bool Scan(const char* p, const char* end) {
    for (; p < end; ++p) {
      const char c = *p;
      if (c == '\n') {
        if (!afterCr_) ++line_;
        afterCr_ = false;
      } else if (c == '\r') {
        ++line_;
        afterCr_ = true;
      } else {
        afterCr_ = false;
        if (!IsHexSpace(c)) return true;
      }
    }
    return false;
  }
  [[nodiscard]] std::size_t Line() const { return line_; }

 private:
  std::size_t line_;
  bool afterCr_;
};

}  // namespace

HexReading ReadHexText(std::istream& text, HexLineLoader& loader, const HexReadOptions& options) {
  HexReading reading;
  std::size_t& number = reading.lines;  // lines handed over
  if (text.fail()) {
    loader.Unreadable(1);
    return reading;
  }
  const std::size_t limit = options.longestLine;
  const auto tooLong = [limit](std::size_t length) { return limit != 0 && length > limit; };
  std::vector<char> block(std::max<std::size_t>(options.blockSize, 1));
  PieceByPieceLine crossing;
  bool inCrossing = false;  // the current line began in an earlier block
  bool afterCr = false;     // the last block ended with CR: an LF that follows belongs to it
  std::optional<TextAfterEnd> after;  // past the end-of-file record, when asked to look there

  for (;;) {
    text.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::streamsize got = text.gcount();
    if (got <= 0) break;
    const char* p = block.data();
    const char* const end = p + got;
    if (after) {
      if (after->Scan(p, end)) {
        reading.lineAfterEnd = after->Line();
        return reading;
      }
      continue;
    }
    if (afterCr && *p == '\n') ++p;
    afterCr = false;

    while (p < end) {
      const char* const lineEnd = FindLineEnd(p, end);
      if (lineEnd == end) {
        crossing.Add({p, static_cast<std::size_t>(end - p)});
        inCrossing = true;
        // Reading on would only find the line's end: a file of NUL bytes ends here.
        if (crossing.Decided()) {
          loader.TrimmedLine(crossing.Trimmed(), ++number);
          return reading;
        }
        if (tooLong(crossing.Length())) {
          loader.TooLong(++number, limit);
          return reading;
        }
        break;
      }
      ++number;
      bool more = false;
      if (inCrossing) {
        crossing.Add({p, static_cast<std::size_t>(lineEnd - p)});
        if (tooLong(crossing.Length())) {
          loader.TooLong(number, limit);
          return reading;
        }
        more = loader.TrimmedLine(crossing.Trimmed(), number);
        crossing.Clear();
        inCrossing = false;
      } else {
        if (tooLong(static_cast<std::size_t>(lineEnd - p))) {
          loader.TooLong(number, limit);
          return reading;
        }
        more = loader.Line({p, static_cast<std::size_t>(lineEnd - p)}, number);
      }
      if (!more) {
        if (!options.lookPastEnd || loader.Failed()) return reading;
        after.emplace(number, *lineEnd == '\r');
        if (after->Scan(lineEnd + 1, end)) {
          reading.lineAfterEnd = after->Line();
          return reading;
        }
        break;
      }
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

  // Nothing but white space after the end-of-file record.
  if (after) return reading;
  if (text.bad()) {
    loader.Unreadable(number + 1);
    return reading;
  }
  if (inCrossing) loader.TrimmedLine(crossing.Trimmed(), ++number);
  return reading;
}

}  // namespace VexoLib
