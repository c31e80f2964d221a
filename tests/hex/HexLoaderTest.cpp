// The loader's reading rules, one table row per case, on the region that Init creates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HexLoader.h"
#include "HexText.h"
#include "MemoryRegion.h"

namespace {

using namespace hextest;
using VexoLib::_MEMORY_REGION;
using VexoLib::LoadIntelHex;

// The test subtracts 0x4000 from the address to get the image index, so a run must start at 0x4000
// or above and end inside the image.
struct Stored {
  std::uint32_t byteAddress;
  std::vector<std::uint8_t> bytes;
};

// One row of the table. A null message demands empty output, so a row with result false and no
// message states that the loader fails silently, as it does for a missing colon or a wrong
// checksum.
struct LoaderCase {
  const char* name;
  std::vector<std::string> lines;
  bool result;
  std::vector<Stored> stored;     // every other image byte stays 0xFF
  const char* message = nullptr;  // a parse error prints one line holding this text
};

// The line is taken by value, so kGood stays intact for the other rows. The checksum is not
// recomputed, and a position past the end throws from at().
std::string Corrupt(std::string line, std::size_t at, char c) {
  line.at(at) = c;
  return line;
}

// Letters alternate between lower and upper case, starting low, and digits do not advance the
// alternation: ":034ABC00FEDCBA63" becomes ":034aBc00FeDcBa63". No digit changes its value, so the
// checksum still holds.
std::string MixedCase(std::string line) {
  bool up = false;
  for (char& c : line) {
    if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
      c = static_cast<char>(up ? std::toupper(c) : std::tolower(c));
      up = !up;
    }
  }
  return line;
}

// Positions in a record's text, counting the colon: count 1, address 3, type 7, data 9.
const std::string kGood = Data(0x4100, {0xA1, 0xB2, 0xC3, 0xD4});

// kGood must be defined above the table, because rows read it during static initialisation.
// Records before a failing line stay in the image, so rows with result false list stored bytes
// too. An extended address is the field shifted left by 16 bits and cut to 32: field 00010001
// gives 0x00010000, and the next record's 0x0020 lands at 0x10020. The last byte the region takes
// is 0x27FFF, so data at 0x7FF8 under upper 0x0002 keeps eight of its sixteen bytes.
const std::vector<LoaderCase> kCases = {
    {"EmptyArray", {}, true, {}},
    {"WhiteSpaceOnlyLinesAndSurroundingWhiteSpace",
     {"", "   ", "\t\r\n", " \t" + Data(0x4000, Bytes(4)) + "\r\n", Data(0x4004, {0x80}) + "\r",
      "\v\f" + Data(0x4005, {0x81}) + " "},
     true,
     {{0x4000, {0x10, 0x11, 0x12, 0x13, 0x80, 0x81}}}},
    {"UpperLowerAndMixedCaseDigits",
     {Data(0x4000, {0xAB, 0xCD}, Case::kUpper), Data(0x4010, {0xEF, 0xBA}, Case::kLower),
      MixedCase(Data(0x4ABC, {0xFE, 0xDC, 0xBA}))},
     true,
     {{0x4000, {0xAB, 0xCD}}, {0x4010, {0xEF, 0xBA}}, {0x4ABC, {0xFE, 0xDC, 0xBA}}}},
    {"CharactersAfterTheChecksumAreNotRead",
     {Data(0x4000, Bytes(2)) + "zz:", ":00000001FFxx"},
     true,
     {{0x4000, Bytes(2)}}},
    {"LinesAfterEndOfFileAreNotRead",
     {Data(0x4000, Bytes(2)), kEndOfFile, "garbage", ":zz", Data(0x4010, Bytes(2))},
     true,
     {{0x4000, Bytes(2)}}},
    {"LowerCaseEndOfFile",
     {Data(0x4000, Bytes(2)), ":00000001ff", Data(0x4010, Bytes(2))},
     true,
     {{0x4000, Bytes(2)}}},
    {"EndOfFileWithWrongChecksumFails",
     {Data(0x4000, Bytes(2)), ":00000001FE", Data(0x4010, Bytes(2))},
     false,
     {{0x4000, Bytes(2)}}},
    {"NoEndOfFileReadsToTheLastElementAndUpperStartsAtZero",
     {Data(0x4000, Bytes(3)), Data(0x5000, Bytes(3, 0x40))},
     true,
     {{0x4000, Bytes(3)}, {0x5000, Bytes(3, 0x40)}}},
    {"RegionStartsAtByteAddress0x4000",
     {Data(0x0000, Bytes(16)), Data(0x3FFF, {0x01}), Data(0x4000, {0x55})},
     true,
     {{0x4000, {0x55}}}},
    {"RecordStartingBelowTheRegionIsSkippedWhole", {Data(0x3FF8, Bytes(16))}, true, {}},
    {"RecordReachingPastTheRegionKeepsItsFirstBytes",
     {Upper(0x0002), Data(0x7FF8, Bytes(16)), Data(0x7FF0, Bytes(8, 0x60))},
     true,
     {{0x27FF0, Bytes(8, 0x60)}, {0x27FF8, Bytes(8)}}},
    {"LastRegionByteStoredFirstByteBeyondSkipped",
     {Upper(0x0002), Data(0x7FFF, Bytes(4)), Data(0x8000, Bytes(4, 0x70))},
     true,
     {{0x27FFF, {0x10}}}},
    {"ZeroByteDataRecord", {Data(0x4000, {}), Data(0x4001, {0x42})}, true, {{0x4001, {0x42}}}},
    {"OtherRecordTypesAreSkipped",
     {Record(0x02, 0, {0x10, 0x00}), Record(0x03, 0, {0x00, 0x00, 0x40, 0x00}),
      Record(0x05, 0, {0x00, 0x00, 0x40, 0x00}), Record(0x7F, 0x1234, Bytes(5)),
      Data(0x4000, Bytes(2))},
     true,
     {{0x4000, Bytes(2)}}},
    {"Type02WithWrongChecksumFails", {Record(0x02, 0, {0x10, 0x00}, Case::kUpper, 1)}, false, {}},
    {"Type03WithWrongChecksumFails",
     {Record(0x03, 0, {0, 0, 0x40, 0}, Case::kUpper, -1)},
     false,
     {}},
    {"Type05WithWrongChecksumFails",
     {Record(0x05, 0, {0, 0, 0x40, 0}, Case::kLower, 0x80)},
     false,
     {}},
    {"WrongChecksumStopsAndKeepsEarlierBytes",
     {Data(0x4000, Bytes(4)), Record(0x00, 0x4010, Bytes(4, 0x30), Case::kUpper, 1),
      Data(0x4020, Bytes(4))},
     false,
     {{0x4000, Bytes(4)}}},
    {"LaterRecordsOverwriteEarlierOnes",
     {Data(0x4000, Bytes(8)), Data(0x4004, {0xA0, 0xA1}), Data(0x4007, {0xB0})},
     true,
     {{0x4000, {0x10, 0x11, 0x12, 0x13, 0xA0, 0xA1, 0x16, 0xB0}}}},
    {"LineWithoutColonFails",
     {Data(0x4000, Bytes(2)), kGood.substr(1), Data(0x4010, Bytes(2))},
     false,
     {{0x4000, Bytes(2)}}},
    {"ColonNotFirstAfterTrimmingFails", {" x" + kGood}, false, {}},
    {"ExtendedAddressSelectsTheUpperBits",
     {Upper(0x0001), Data(0x0000, Bytes(2)), Upper(0x0002), Data(0x0010, Bytes(2, 0x20)),
      Upper(0x0003), Data(0x0000, Bytes(2, 0x30)), Upper(0x0000), Data(0x4000, Bytes(2, 0x40))},
     true,
     {{0x10000, Bytes(2)}, {0x20010, Bytes(2, 0x20)}, {0x4000, Bytes(2, 0x40)}}},
    {"ExtendedAddressFieldsOfOtherSizesAreReadWhole",
     {Record(0x04, 0, {0x01}), Data(0x2345, {0x01}),                    // 2 digits
      Record(0x04, 0, {0x00, 0x00, 0x02}), Data(0x0010, {0x02}),        // 6 digits
      Record(0x04, 0, {0x00, 0x01, 0x00, 0x01}), Data(0x0020, {0x03}),  // 8: wraps to 1
      Record(0x04, 0, {0x01, 0x00, 0x02}), Data(0x0030, {0x04}),        // 0x10002: 2
      Record(0x04, 0, {0, 0, 0, 0, 0, 0x02}), Data(0x0040, {0x05}),     // 12 digits
      Record(0x04, 0, {0xFF, 0xFF}), Data(0xFFFF, {0x06})},             // 0xFFFFFFFF
     true,
     {{0x12345, {0x01}},
      {0x20010, {0x02}},
      {0x10020, {0x03}},
      {0x20030, {0x04}},
      {0x20040, {0x05}}}},
    {"ExtendedAddressBeyond32BitsIsAParseError",
     {Data(0x4000, Bytes(2)), Record(0x04, 0, {0x01, 0, 0, 0, 0}), Data(0x4010, Bytes(2))},
     false,
     {{0x4000, Bytes(2)}},
     "does not fit in 32 bits"},
    {"ExtendedAddressWithoutDataIsAParseError",
     {Record(0x04, 0, {}), Data(0x4000, Bytes(2))},
     false,
     {},
     "without a data field"},
    {"ByteCountLargerThanTheLine",
     {Data(0x4000, Bytes(2)), ":10400000AABB", Data(0x4010, Bytes(2))},
     false,
     {{0x4000, Bytes(2)}},
     "too short"},
    {"ChecksumCutShort", {kGood.substr(0, kGood.size() - 1)}, false, {}, "too short"},
    {"ColonOnly", {":"}, false, {}, "too short"},
    {"CountCutShort", {":1"}, false, {}, "too short"},
    {"NonHexInCount", {Corrupt(kGood, 1, 'G')}, false, {}, "\"G4\" is not a hexadecimal number"},
    {"NonHexInAddress", {Corrupt(kGood, 4, 'x')}, false, {}, "\"4x00\" is not a hexadecimal"},
    {"NonHexInType", {Corrupt(kGood, 8, ' ')}, false, {}, "\"0 \" is not a hexadecimal"},
    {"NulInData", {Corrupt(kGood, 11, '\0')}, false, {}, R"("\x002" is not a hexadecimal)"},
    {"NonAsciiInData", {Corrupt(kGood, 15, '\xC3')}, false, {}, R"("\xC34" is not a hexadecimal)"},
    {"NonHexInChecksum",
     {Corrupt(kGood, kGood.size() - 1, '-')},
     false,
     {},
     "is not a hexadecimal"},
    {"SignInCount", {Corrupt(kGood, 1, '+')}, false, {}, "is not a hexadecimal"},
};

// Failure messages name the row rather than dumping its bytes.
[[maybe_unused]] void PrintTo(const LoaderCase& c, std::ostream* out) { *out << c.name; }

class LoaderRules : public testing::TestWithParam<LoaderCase> {};

// The whole image is compared, not just the listed bytes, so a stray write fails a row as surely
// as a missing one.
TEST_P(LoaderRules, ImageResultAndMessage) {
  const LoaderCase& c = GetParam();
  const auto region = _MEMORY_REGION::Make(VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart,
                                           VexoLib::kTiloRegionSize);
  const auto memory = VexoLib::TiloMemory::Create(region);
  ASSERT_TRUE(memory);
  std::ostringstream errors;

  EXPECT_EQ(LoadIntelHex(c.lines, region, memory->Image(), errors), c.result);

  std::vector<std::uint8_t> expected(memory->imageSize, VexoLib::kBlankByte);
  for (const Stored& s : c.stored) {
    // Byte address 0x27FF8 gives index 0x23FF8. A later run overwrites an earlier one, and at()
    // throws for a row whose address lies outside the image.
    for (std::size_t k = 0; k < s.bytes.size(); ++k)
      expected.at(s.byteAddress - 0x4000 + k) = s.bytes[k];
  }
  const auto image = memory->Image();
  std::size_t differences = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The increment runs for each mismatch, so differences ends as the full count while only the
    // first eight are printed and a misplaced load does not flood the output.
    if (image[i] != expected[i] && differences++ < 8) {
      ADD_FAILURE() << "byte address 0x" << std::hex << i + 0x4000 << ": 0x" << int{image[i]}
                    << ", expected 0x" << int{expected[i]};
    }
  }
  EXPECT_EQ(differences, 0u);

  const std::string text = errors.str();
  if (c.message == nullptr) {
    EXPECT_EQ(text, "");
  } else {
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // The first line feed must be the last character, so the text is one complete line with no
    // second one. An empty text is rejected by the search above, not here.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
  }
}

INSTANTIATE_TEST_SUITE_P(HexLoader, LoaderRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LoaderCase>& row) {
                           // Row names become part of the test names, so GoogleTest needs them
                           // unique and made of letters, digits and underscores.
                           return std::string(row.param.name);
                         });

// Whatever the region record says, the loader writes only into the image it was given.
TEST(HexLoader, WritesOnlyInsideAnImageSmallerThanItsRegion) {
  // Start and size count 16-bit units: 0x2000 stands for byte address 0x4000 and 0x12000 for
  // 0x24000 bytes, far more than the 16-byte image below.
  const auto region = _MEMORY_REGION::Make(1, 0x2000, 0x12000);
  // Sixteen guard bytes lie on either side of the image. Their 0xEE is not among the records'
  // values, 0x10 to 0x1F, so a write there shows.
  std::vector<std::uint8_t> buffer(48, 0xEE);
  const std::span<std::uint8_t> image(buffer.data() + 16, 16);
  std::ostringstream errors;
  // The first record covers image offsets 8 to 23, of which only 8 to 15 exist; the second starts
  // at offset 16, just past the end. What falls outside is dropped without failing the load.
  const std::vector<std::string> lines = {Data(0x4008, Bytes(16)), Data(0x4010, Bytes(4))};

  EXPECT_TRUE(LoadIntelHex(lines, region, image, errors));

  std::vector<std::uint8_t> expected(48, 0xEE);
  for (std::size_t k = 0; k < 8; ++k) expected[16 + 8 + k] = static_cast<std::uint8_t>(0x10 + k);
  EXPECT_EQ(buffer, expected);
}

// Region bounds near the top of the 32-bit range must not overflow.
TEST(HexLoader, RegionAtTheTopOfTheAddressSpace) {
  std::vector<std::uint8_t> image(32, 0xFF);
  std::ostringstream errors;
  // The first record starts at 0xFFFFFFF8, offset 24 of the region. Its last eight bytes would
  // pass the 32-bit limit and must be dropped, not wrapped round to address 0. The second, at
  // 0xFFFFFFD0, starts 16 bytes below the region.
  const std::vector<std::string> lines = {Upper(0xFFFF), Data(0xFFF8, Bytes(16)),
                                          Data(0xFFD0, Bytes(4, 0x50))};

  // Twice 0x7FFFFFF0 is 0xFFFFFFE0, and 32 bytes further the region ends at 0x100000000, one more
  // than 32 bits can hold.
  EXPECT_TRUE(LoadIntelHex(lines, _MEMORY_REGION::Make(1, 0x7FFFFFF0, 0x10), image, errors));
  std::vector<std::uint8_t> expected(32, 0xFF);
  for (std::size_t k = 0; k < 8; ++k) expected[24 + k] = static_cast<std::uint8_t>(0x10 + k);
  EXPECT_EQ(image, expected);

  // A region whose first byte address lies beyond 32 bits takes nothing.
  std::vector<std::uint8_t> beyond(32, 0xFF);
  // Twice 0xFFFFFFF0 is 0x1FFFFFFE0. Cut to 32 bits that would be 0xFFFFFFE0, the start of the
  // region above, so a wrapped start would show as records stored in this image.
  EXPECT_TRUE(LoadIntelHex(lines, _MEMORY_REGION::Make(1, 0xFFFFFFF0, 0x10), beyond, errors));
  EXPECT_EQ(beyond, std::vector<std::uint8_t>(32, 0xFF));
  EXPECT_EQ(errors.str(), "");
}

// Damaged records (cut short, characters replaced, extended-address records of any size) end
// in false with at most one message line, or load; under the sanitizers they also show that
// nothing is read past a line or written past the image.
TEST(HexLoader, DamagedRecordsAreRejectedSafely) {
  std::mt19937 rng(5);
  const auto region = _MEMORY_REGION::Make(1, 0x2000, 0x12000);
  std::vector<std::uint8_t> image(0x24000, 0xFF);
  const std::string alphabet = "0123456789abcdefABCDEF:G \t\r\x80";
  for (int round = 0; round < 4000; ++round) {
    const auto n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
    // Every third round makes an extended-address record. As 3 and 4 share no factor, each kind of
    // damage below meets both record types.
    const std::uint8_t type = round % 3 == 0 ? 0x04 : 0x00;
    std::string line =
        Record(type, static_cast<std::uint16_t>(rng()), Bytes(n, static_cast<std::uint8_t>(rng())));
    switch (round % 4) {
      case 0:
        line.resize(std::uniform_int_distribution<std::size_t>(0, line.size())(rng));
        break;
      case 1:
        // The shortest record has 11 characters, so size() - 1 cannot wrap. The new character may
        // be a hex digit, or the one already there, and the record may then still load.
        line.at(std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(rng)) =
            alphabet[rng() % alphabet.size()];
        break;
      case 2:
        // The two digits become the count: 255 data bytes need 520 characters after the colon,
        // while the longest line here has 92.
        line.insert(1, "ff");
        break;  // byte count now far larger than the line
      default:
        break;
    }
    std::ostringstream errors;
    const std::vector<std::string> lines = {Upper(static_cast<std::uint16_t>(rng() % 4)), line};
    const bool ok = LoadIntelHex(lines, region, image, errors);
    const std::string text = errors.str();
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1) << line;
    // Success must be silent, but a failure may be silent too, as with a wrong checksum, so no
    // message is demanded of it.
    if (ok) {
      EXPECT_EQ(text, "") << line;
    }
    if (round % 4 == 2) {
      EXPECT_NE(text.find("too short"), std::string::npos) << line;
    }
  }
}

}  // namespace
