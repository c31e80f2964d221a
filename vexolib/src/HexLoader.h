// Reads Intel HEX records into the memory image of a region.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "MemoryRegion.h"

namespace VexoLib {

// The most characters of a trimmed line that the rules ever read: the colon, count, address and
// type, 255 data bytes and the checksum. What follows them is never looked at.
inline constexpr std::size_t kLongestRecord = 1 + 8 + 2 * 255 + 2;

// The white space a line is trimmed of at both ends.
constexpr bool IsHexSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Why a line ended the load.
enum class HexFault {
  None,
  NoColon,     // the trimmed line does not begin with ':'
  Checksum,    // the checksum does not match
  Parse,       // a field is not a number, does not fit, or the line is too short
  Unreadable,  // the text could not be read any further (the stream form only)
  TooLong,     // longer than a limit the reader was given (the file check only)
};

// The rules of Intel HEX applied to one line after another: the loader the array form and the
// stream form share. It keeps the upper address bits between lines and stops at the first bad
// line or at the end-of-file record.
class HexLineLoader {
 public:
  HexLineLoader(const _MEMORY_REGION& region, std::span<std::uint8_t> image);

  // Reads the line numbered `number` (from 1) as a host gives it: trimmed here. False once the
  // load is over: an end-of-file record, or a bad line.
  bool Line(std::string_view line, std::size_t number);
  // The same for a line that is trimmed already (see ReadHexLines).
  bool TrimmedLine(std::string_view line, std::size_t number);
  // The text ended unread at line `number`.
  void Unreadable(std::size_t number);
  // Line `number` is longer than `limit` characters, a limit that a reader sets.
  void TooLong(std::size_t number, std::size_t limit);

  // Every image byte a data record stores gets 1 in `marks` (as long as the image) from now on.
  void MarkStores(std::span<std::uint8_t> marks) { marks_ = marks; }

  [[nodiscard]] bool Failed() const { return fault_ != HexFault::None; }
  [[nodiscard]] HexFault Fault() const { return fault_; }
  [[nodiscard]] std::size_t BadLine() const { return badLine_; }
  // The line of the end-of-file record that ended the load; 0 while none has.
  [[nodiscard]] std::size_t EndOfFileLine() const { return endOfFileLine_; }
  // The text of a parse error as the device form prints it after "Intel HEX line N: ", or a
  // description of the other faults.
  [[nodiscard]] const std::string& Message() const { return message_; }
  // Data records skipped because their first byte lies below or above the region.
  [[nodiscard]] std::size_t RecordsBelow() const { return recordsBelow_; }
  [[nodiscard]] std::size_t RecordsAbove() const { return recordsAbove_; }
  // Where the data records' bytes lie, inside the region or not: the lowest byte address and
  // one past the highest (both 0 without a data record).
  [[nodiscard]] std::uint64_t DataBegin() const { return dataBegin_; }
  [[nodiscard]] std::uint64_t DataEnd() const { return dataEnd_; }

  // The fields of the record being read.
  struct Record {
    unsigned sum = 0;  // of count, address bytes, type and data: what the checksum completes
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::uint8_t checksum = 0;
    std::string_view dataDigits;
    std::array<std::uint8_t, 255> data{};
  };

 private:
  // Ends the load at line `number`; message_ holds what is wrong by then.
  bool Fail(HexFault fault, std::size_t number);

  std::uint64_t regionBegin_;  // byte addresses, in 64 bits so that no region overflows them
  std::uint64_t regionEnd_;
  std::uint64_t imageEnd_;
  std::span<std::uint8_t> image_;
  std::span<std::uint8_t> marks_;
  std::uint32_t upper_ = 0;
  bool ended_ = false;
  HexFault fault_ = HexFault::None;
  std::size_t badLine_ = 0;
  std::size_t endOfFileLine_ = 0;
  std::string message_;
  std::size_t recordsBelow_ = 0;
  std::size_t recordsAbove_ = 0;
  std::uint64_t dataBegin_ = 0;
  std::uint64_t dataEnd_ = 0;
  Record record_;  // kept from line to line: its data field need not be cleared for each
};

// Reads `text` one line at a time into `loader` until the text or the load ends. A line ends at
// LF, CR LF or a lone CR. No more of a line is held than the rules read (kLongestRecord
// characters after its leading white space, and one block of the text), so a line of any
// length costs no more memory than a short one; and a line whose first character other than
// white space is not ':' is not read beyond it, since the load ends there whatever follows.
inline constexpr std::size_t kHexBlockSize = std::size_t{64} * 1024;
struct HexReadOptions {
  // Tests choose small blocks, so that lines cross from one block into the next.
  std::size_t blockSize = kHexBlockSize;
  // Non-zero: a line of more characters than this ends the load as TooLong once that many
  // have been read, rather than being read to its end.
  std::size_t longestLine = 0;
  // After an end-of-file record, look on for the first line that holds anything but white
  // space (reading no further than that).
  bool lookPastEnd = false;
};
struct HexReading {
  std::size_t lines = 0;         // lines handed to the loader
  std::size_t lineAfterEnd = 0;  // with lookPastEnd: that line's number, 0 when there is none
};
HexReading ReadHexText(std::istream& text, HexLineLoader& loader, const HexReadOptions& options);
// The loader's reading: the number of lines read.
inline std::size_t ReadHexLines(std::istream& text, HexLineLoader& loader,
                                std::size_t blockSize = kHexBlockSize) {
  return ReadHexText(text, loader, {blockSize, 0, false}).lines;
}

// Loads `code` (one record per element) into `image`, which mirrors `region`. Returns false at
// the first bad line; what earlier lines stored stays. A parse error also writes one line with
// the error's text to `parseErrors` (standard output in the library).
bool LoadIntelHex(std::span<const std::string> code, const _MEMORY_REGION& region,
                  std::span<std::uint8_t> image, std::ostream& parseErrors);
// The same for Intel HEX text read from a stream, line by line. Also false when the stream
// fails before its end (no message then).
bool LoadIntelHex(std::istream& text, const _MEMORY_REGION& region,
                  std::span<std::uint8_t> image, std::ostream& parseErrors);

}  // namespace VexoLib
