// The stream form of the loader against the array form: the same text, split into lines at LF,
// CR LF or CR, must give the same result, image and message, however the blocks of the text
// fall across its lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "HexLoader.h"
#include "HexText.h"
#include "MemoryRegion.h"

namespace {

using namespace hextest;
using VexoLib::_MEMORY_REGION;
using VexoLib::HexFault;
using VexoLib::HexLineLoader;

const _MEMORY_REGION kRegion = _MEMORY_REGION::Make(
    VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart, VexoLib::kTiloRegionSize);

// The text's lines, split independently of the reader.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // True while the current line holds characters, so a text that ends in a line end yields no
  // extra empty line: "a\n" gives one line, "a\n\nb" gives three.
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      // CR LF is one line end. Without this step the LF would add an empty line and shift the line
      // numbers in later messages.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

struct Outcome {
  bool result = false;
  std::vector<std::uint8_t> image;
  std::string message;
  bool operator==(const Outcome&) const = default;
};

Outcome ArrayForm(const std::string& text) {
  Outcome o{false, std::vector<std::uint8_t>(0x24000, VexoLib::kBlankByte), {}};
  std::ostringstream errors;
  o.result = VexoLib::LoadIntelHex(SplitLines(text), kRegion, o.image, errors);
  o.message = errors.str();
  return o;
}

// Loads the text twice, first through HexLineLoader and ReadHexLines with the given block size,
// then through the public stream form. The two are checked against each other here, and the first
// is returned for comparison with the array form.
Outcome StreamFormOf(const std::string& text, std::size_t blockSize) {
  Outcome o{false, std::vector<std::uint8_t>(0x24000, VexoLib::kBlankByte), {}};
  std::istringstream in(text);
  HexLineLoader loader(kRegion, o.image);
  VexoLib::ReadHexLines(in, loader, blockSize);
  o.result = !loader.Failed();
  // Only a parse fault gets a message. A missing colon or a wrong checksum fails without one, as
  // in the array form.
  if (loader.Fault() == HexFault::Parse) {
    o.message = "Intel HEX line " + std::to_string(loader.BadLine()) + ": " + loader.Message() + "\n";
  }
  // The public stream form prints exactly that.
  std::istringstream again(text);
  // A separate blank image, so that bytes from the first load cannot stand in for bytes the second
  // one missed.
  std::vector<std::uint8_t> image(0x24000, VexoLib::kBlankByte);
  std::ostringstream errors;
  EXPECT_EQ(VexoLib::LoadIntelHex(again, kRegion, image, errors), o.result);
  EXPECT_EQ(errors.str(), o.message);
  EXPECT_EQ(image, o.image);
  return o;
}

const std::string kData = Data(0x4000, Bytes(4));
// Far longer than the longest record, which has 521 characters with its colon, so these runs
// stretch over hundreds of the smaller blocks.
const std::string kLongGarbage(200'000, 'x');
const std::string kLongBlank(200'000, ' ');

struct TextCase {
  const char* name;
  std::string text;
};
// A case names itself in test names, not by a dump of its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Several rows turn on what white space means. At the end of a line it is trimmed, so
// ":10400000AABB" stays too short however many blanks follow; with an x behind them the blanks
// belong to the line and are read as bad digits. In the row cut at 500 characters the record needs
// 521, so 21 of the 40 blanks fall inside it. Which case holds shows only when the x arrives,
// perhaps many blocks later.
const std::vector<TextCase> kTexts = {
    {"LineFeeds", kData + "\n" + Data(0x4010, Bytes(3)) + "\n" + kEndOfFile + "\n"},
    {"CarriageReturnLineFeeds", kData + "\r\n" + Data(0x4010, Bytes(3)) + "\r\n" + kEndOfFile},
    {"LoneCarriageReturns", kData + "\r" + Data(0x4010, Bytes(3)) + "\r\r" + kEndOfFile + "\r"},
    {"MixedEndsAndBlankLines", "\n\r\n \t\n" + kData + "\r\n\r" + Data(0x4020, {1}) + "\n"},
    {"NoLineEndAtTheEnd", kData + "\n" + Data(0x4010, Bytes(2))},
    {"SurroundingWhiteSpace", " \t\v\f" + kData + " \t\r\n  " + Data(0x4008, {7}) + "\f\n"},
    {"AfterTheChecksumNothingIsRead", kData + kLongGarbage + "\n" + Data(0x4010, {9})},
    {"LongLeadingWhiteSpace", kLongBlank + kData + kLongBlank + "\n" + kEndOfFile},
    {"LongWhiteSpaceInsideAShortRecord", ":02400000" + kLongBlank + "x\n"},
    {"WhiteSpaceBeforeTextBeyondTheRecord",
     Data(0x4000, Bytes(255)).substr(0, 500) + std::string(40, ' ') + "x\n"},
    {"RecordCutShortByWhiteSpace", ":10400000AABB" + kLongBlank + "\n"},
    {"AnExtendedAddressBeforeData", Upper(0x0002) + "\n" + Data(0x7FF8, Bytes(16)) + "\n"},
    {"ParseErrorOnTheFourthLine", kData + "\r\n\r\n" + kData + "\r\n:1G\r\n" + kData + "\n"},
    {"WrongChecksum", kData + "\n" + Record(0x00, 0x4010, {1}, Case::kUpper, 1) + "\n" + kData},
    {"NoColon", "\n" + kData.substr(1) + "\n"},
    {"LinesAfterTheEndOfFileAreNotRead", kEndOfFile + "\n:zz\n" + kData},
    {"Empty", ""},
    {"OnlyLineEnds", "\r\n\n\r\r"},
};

class StreamForm : public testing::TestWithParam<TextCase> {};

TEST_P(StreamForm, GivesWhatTheArrayFormGivesForAnyBlockSize) {
  const std::string& text = GetParam().text;
  const Outcome expected = ArrayForm(text);
  // Blocks of one character part each CR from its LF, while 600 is more than the longest record's
  // 521 characters.
  for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{600},
                                  VexoLib::kHexBlockSize}) {
    SCOPED_TRACE("block size " + std::to_string(block));
    EXPECT_TRUE(StreamFormOf(text, block) == expected);
  }
}

INSTANTIATE_TEST_SUITE_P(HexStream, StreamForm, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& row) {
                           return std::string(row.param.name);
                         });

// Random texts of good and damaged records with random line ends and white space, read in
// blocks of random sizes.
TEST(HexStream, RandomTextsAgreeWithTheArrayForm) {
  std::mt19937 rng(77);
  const std::string ends[] = {"\n", "\r\n", "\r", "\n\n", " \r\n"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int i = 0; i < lines; ++i) {
      // Uppers 0 to 2 with offsets 0x4000 to 0x40FF stay inside the region, at 0x4000, 0x14000 and
      // 0x24000 upwards, so good records store bytes and a lost one can show.
      std::string line = rng() % 5 == 0 ? Upper(static_cast<std::uint16_t>(rng() % 3))
                                         : Data(static_cast<std::uint16_t>(0x4000 + rng() % 0x100),
                                                Bytes(rng() % 20, static_cast<std::uint8_t>(rng())));
      // The replacement comes before the cut because rng() % line.size() needs a line that is not
      // empty, and the cut may leave nothing.
      if (rng() % 40 == 0) line.at(rng() % line.size()) = "G: \t"[rng() % 4];
      if (rng() % 40 == 0) line.resize(rng() % line.size());
      if (rng() % 10 == 0) line.insert(0, rng() % 700, ' ');
      // Behind an intact record these characters are not read. Behind a cut one an x counts as
      // part of the record, while blanks are trimmed away.
      if (rng() % 10 == 0) line += std::string(rng() % 700, "x "[rng() % 2]);
      text += line;
      text += ends[rng() % std::size(ends)];
    }
    const Outcome expected = ArrayForm(text);
    const std::size_t block = 1 + rng() % 900;
    ASSERT_TRUE(StreamFormOf(text, block) == expected) << "round " << round << ", block " << block;
  }
}

TEST(HexStream, CountsTheLinesItRead) {
  std::vector<std::uint8_t> image(0x24000, 0xFF);
  // The end-of-file record and a bad line are counted themselves, but the lines behind them are
  // not.
  const std::vector<std::pair<std::string, std::size_t>> texts = {
      {"", 0}, {"\n", 1}, {kData, 1}, {kData + "\r\n" + kData + "\r\n", 2},
      {kData + "\n" + kEndOfFile + "\n" + kData + "\n", 2}, {"\n:1G\n" + kData, 2}};
  for (const auto& [text, lines] : texts) {
    HexLineLoader loader(kRegion, image);
    std::istringstream in(text);
    EXPECT_EQ(VexoLib::ReadHexLines(in, loader, 3), lines) << text;
  }
}

// A text whose reading fails part of the way: the load is false, without a message, and the
// bad line is the first one the blocks read before the failure did not complete.
class FailingAfter : public std::streambuf {
 public:
  FailingAfter(std::string text, std::size_t good) : text_(std::move(text)), good_(good) {}

 protected:
  // Hands out up to four characters a call and throws once good_ of them have gone. A std::istream
  // reading from the buffer catches the exception and sets badbit, so the reader meets a failed
  // stream rather than an ended one.
  int_type underflow() override {
    if (at_ >= good_) throw std::ios_base::failure("the disk went away");
    const std::size_t n = std::min<std::size_t>(4, good_ - at_);
    // setg keeps pointers into this string, so it has to be a member that outlives the call.
    chunk_ = text_.substr(at_, n);
    at_ += n;
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string text_;
  std::size_t good_;
  std::size_t at_ = 0;
  std::string chunk_;
};

TEST(HexStream, TextThatCannotBeReadToItsEndFails) {
  const std::string text = kData + "\n" + Data(0x4010, {1, 2}) + "\n" + kEndOfFile + "\n";
  FailingAfter source(text, kData.size() + 5);
  std::istream in(&source);
  std::vector<std::uint8_t> image(0x24000, 0xFF);
  std::ostringstream errors;
  EXPECT_FALSE(VexoLib::LoadIntelHex(in, kRegion, image, errors));
  EXPECT_EQ(errors.str(), "") << "no parse error to tell";

  FailingAfter again(text, kData.size() + 5);
  std::istream in2(&again);
  std::vector<std::uint8_t> scratch(0x24000, 0xFF);
  HexLineLoader loader(kRegion, scratch);
  VexoLib::ReadHexLines(in2, loader, 8);
  EXPECT_EQ(loader.Fault(), HexFault::Unreadable);
  EXPECT_EQ(loader.BadLine(), 2U);

  std::istringstream failed;
  failed.setstate(std::ios::failbit);
  EXPECT_FALSE(VexoLib::LoadIntelHex(failed, kRegion, image, errors)) << "a stream that failed";
}

// What the faults the device form does not print are called, and where the loader stopped.
TEST(HexStream, EveryFaultNamesItsLine) {
  struct Row {
    std::string text;
    HexFault fault;
    std::size_t line;
    const char* message;
  };
  const std::vector<Row> rows = {
      {kData + "\nx" + kData, HexFault::NoColon, 2, "does not begin with ':'"},
      {"\n\n" + Record(0x00, 0x4000, {1}, Case::kUpper, 1), HexFault::Checksum, 3,
       "checksum BF does not match the record's bytes, which need BE"},
      {kData + "\r\n:0", HexFault::Parse, 2, "record too short"},
      {kData + "\n" + kEndOfFile + "\nx", HexFault::None, 0, ""},
  };
  for (const Row& row : rows) {
    std::vector<std::uint8_t> image(0x24000, 0xFF);
    HexLineLoader loader(kRegion, image);
    std::istringstream in(row.text);
    VexoLib::ReadHexLines(in, loader);
    EXPECT_EQ(loader.Fault(), row.fault) << row.text;
    EXPECT_EQ(loader.BadLine(), row.line) << row.text;
    EXPECT_NE(loader.Message().find(row.message), std::string::npos) << loader.Message();
  }
}

// Data records that miss the region are counted by the side they miss it on.
TEST(HexStream, CountsTheRecordsSkippedBelowAndAboveTheRegion) {
  std::vector<std::uint8_t> image(0x24000, 0xFF);
  std::vector<std::uint8_t> marks(image.size(), 0);
  HexLineLoader loader(kRegion, image);
  // The loader puts a 1 at the index of each byte it stores, so a byte written twice is still
  // marked once.
  loader.MarkStores(marks);
  // The record at 0x3FFF is skipped whole although three of its bytes would reach into the region.
  // Those at 0x4000 and 0x4002 overlap in two bytes and fill six places. At 0x27FFE two bytes fit,
  // so that record counts as skipped on neither side; 0x28000 and 0x1000000 lie above.
  for (const std::string& line :
       {Data(0x0000, {1}), Data(0x3FFF, Bytes(4)), Data(0x4000, Bytes(4)), Data(0x4002, Bytes(4)),
        Upper(0x0002), Data(0x7FFE, Bytes(4)), Data(0x8000, {1}), Upper(0x0100),
        Data(0x0000, {1})}) {
    ASSERT_TRUE(loader.Line(line, 1)) << line;
  }
  EXPECT_EQ(loader.RecordsBelow(), 2U);
  EXPECT_EQ(loader.RecordsAbove(), 2U);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 6 + 2) << "each stored byte once";
}

}  // namespace
