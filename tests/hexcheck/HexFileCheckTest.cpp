// The check of HEX text before any device is touched: what the loader makes of it in a scratch
// image, where it stops and why, and what a programming run would send.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "HexCode.h"
#include "HexLoader.h"
#include "HexText.h"
#include "MemoryRegion.h"
#include "vexolib/HexFileCheck.h"

namespace {

using namespace hextest;

VexoLib::HexFileCheck Check(const std::string& text) {
  std::istringstream in(text);
  return VexoLib::CheckTiloHEXFile(in);
}

std::string Join(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

struct Row {
  const char* name;
  std::string text;
  bool loaded;
  std::size_t lines;
  std::size_t badLine;
  const char* problem;  // a part of it
  std::size_t bytes;
  std::size_t below;
  std::size_t above;
  std::size_t packets;
  std::size_t endLine = 0;   // where the end-of-file record is; 0: none
  std::size_t afterEnd = 0;  // the first line after it with text; 0: none
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const std::vector<Row> kRows = {
    {"Empty", "", true, 0, 0, "", 0, 0, 0, 0},
    {"InsideBelowAndAbove",
     Join({Data(0x0000, Bytes(8)), Data(0x4000, Bytes(4)), Data(0x4002, Bytes(4)), Upper(0x0003),
           Data(0x0000, Bytes(2)), kEndOfFile}),
     true, 6, 0, "", 6, 1, 1, 1, 6},
    {"TwoPacketsWithAGap",
     Join({Data(0x4000, {0x00}), Data(0x4000 + 52 * 10, {0x00})}), true, 2, 0, "", 2, 0, 0, 2},
    {"BlankBytesAreStoredButSendNothing", Join({Data(0x4000, {0xFF, 0xFF})}), true, 1, 0, "", 2, 0,
     0, 0},
    {"NoColon", Join({Data(0x4000, {1}), "", "4000"}), false, 3, 3, "does not begin with ':'", 1, 0,
     0, 1},
    {"ChecksumMismatch", Join({Record(0x00, 0x4000, {1}, Case::kUpper, 2)}), false, 1, 1,
     "checksum C0 does not match the record's bytes, which need BE", 0, 0, 0, 0},
    {"ParseError", Join({Data(0x4000, {1}), ":10400000AABB"}, "\r\n"), false, 2, 2,
     "record too short: 42 characters after the colon needed, 12 present", 1, 0, 0, 1},
    {"LinesAfterTheEndAreNotRead", Join({kEndOfFile, ":zz", Data(0x4000, {1})}), true, 1, 0, "", 0,
     0, 0, 0, 1, 2},
    // A download that stopped half-way loads as far as it goes, and says so by the missing end.
    {"CutShortWithoutItsEnd", Join({Data(0x4000, {1}), Data(0x4010, {2})}), true, 2, 0, "", 2, 0, 0,
     1, 0},
    {"CutShortInsideARecord", Join({Data(0x4000, {1})}) + ":0540", false, 2, 2, "record too short",
     1, 0, 0, 1, 0},
    {"TextAfterTheEndIsFoundAcrossBlankLines",
     Join({Data(0x4000, {1}), kEndOfFile, "", " \t", Data(0x4010, {2})}, "\r\n"), true, 2, 0, "", 1, 0, 0,
     1, 2, 5},
    {"OnlyWhiteSpaceAfterTheEnd", Join({kEndOfFile, "", " \t", "\r"}), true, 1, 0, "", 0, 0, 0, 0, 1, 0},
    {"ALineLongerThanAnyRecordCanBe", Join({Data(0x4000, {1}), ":" + std::string(2000, '0')}), false,
     2, 2, "longer than any Intel HEX record can be (more than 1024 characters)", 1, 0, 0, 1, 0},
};

class CheckRows : public testing::TestWithParam<Row> {};

TEST_P(CheckRows, ReportWhatTheLoaderMadeOfTheText) {
  const Row& r = GetParam();
  const VexoLib::HexFileCheck c = Check(r.text);
  EXPECT_EQ(c.loaded, r.loaded);
  EXPECT_EQ(c.lines, r.lines);
  EXPECT_EQ(c.badLine, r.badLine);
  EXPECT_NE(c.problem.find(r.problem), std::string::npos) << c.problem;
  if (r.loaded) {
    EXPECT_EQ(c.problem, "");
  }
  EXPECT_EQ(c.bytesInRegion, r.bytes);
  EXPECT_EQ(c.recordsBelowRegion, r.below);
  EXPECT_EQ(c.recordsAboveRegion, r.above);
  EXPECT_EQ(c.programPackets, r.packets);
  EXPECT_EQ(c.endOfFileLine, r.endLine);
  EXPECT_EQ(c.lineAfterEnd, r.afterEnd);
  EXPECT_EQ(c.packetAt.size(), 2836U) << "every packet position of the region";
  EXPECT_EQ(static_cast<std::size_t>(std::count(c.packetAt.begin(), c.packetAt.end(), true)),
            c.programPackets);
}

INSTANTIATE_TEST_SUITE_P(HexFileCheck, CheckRows, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// The embedded test image: byte addresses 0x4000 to 0xD32F, one data record below the region
// and three above it, and the 725 packets that the update sends, from the region's start.
TEST(HexFileCheck, TheTestImageCoversWhatItsUpdateSends) {
  const VexoLib::HexFileCheck c = Check(Join(HexCode::Lines, "\r\n"));
  EXPECT_TRUE(c.loaded);
  EXPECT_EQ(c.lines, 2378U);
  EXPECT_EQ(c.bytesInRegion, 0xD330U - 0x4000U);
  EXPECT_EQ(c.recordsBelowRegion, 1U);
  EXPECT_EQ(c.recordsAboveRegion, 3U);
  EXPECT_EQ(c.programPackets, 725U);
  for (std::size_t i = 0; i < c.packetAt.size(); ++i) {
    ASSERT_EQ(c.packetAt[i], i < 725) << "position " << i;
  }
  EXPECT_EQ(c.endOfFileLine, 2378U);
  // The record below the region and those above it count where the data lies.
  EXPECT_LT(c.dataBegin, 0x4000U);
  EXPECT_GT(c.dataEnd, 0x28000U);

  // The image the check made is the one the loader makes.
  const auto region = VexoLib::_MEMORY_REGION::Make(VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart,
                                                     VexoLib::kTiloRegionSize);
  std::vector<std::uint8_t> loaded(c.image.size(), VexoLib::kBlankByte);
  std::ostringstream errors;
  ASSERT_TRUE(VexoLib::LoadIntelHex(HexCode::Lines, region, loaded, errors));
  EXPECT_EQ(c.image.size(), 147456U);
  EXPECT_TRUE(c.image == loaded);
}

// Text that never ends, as /dev/zero gives it: `lead`, then `fill` for ever; it counts what the
// reader takes.
class EndlessText : public std::streambuf {
 public:
  EndlessText(char lead, char fill) : lead_(lead), fill_(fill) {}
  std::size_t taken = 0;

 protected:
  int_type underflow() override {
    // One block a call: the reader asks for more only when it wants more.
    block_.assign(4096, fill_);
    if (taken == 0) block_[0] = lead_;
    taken += block_.size();
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(block_[0]);
  }

 private:
  char lead_;
  char fill_;
  std::string block_;
};

// Refused at once: a file of NUL bytes, and a line that goes on beyond any record, are not read
// to their end (which /dev/zero does not have).
TEST(HexFileCheck, TellsWhereTheDataLiesSoThatAFileForAnotherDeviceShows) {
  const VexoLib::HexFileCheck c = Check(Join({Upper(0x0800), Data(0x0000, Bytes(16)), Data(0xFFF0, Bytes(16)), kEndOfFile}));
  EXPECT_EQ(c.bytesInRegion, 0U);
  EXPECT_EQ(c.dataBegin, 0x08000000U);
  EXPECT_EQ(c.dataEnd, 0x08010000U);
  const VexoLib::HexFileCheck none = Check(Join({kEndOfFile}));
  EXPECT_EQ(none.dataBegin, 0U);
  EXPECT_EQ(none.dataEnd, 0U);
}

TEST(HexFileCheck, EndlessTextIsRefusedWithoutReadingItToItsEnd) {
  EndlessText zeros('\0', '\0');
  std::istream nul(&zeros);
  const VexoLib::HexFileCheck a = VexoLib::CheckTiloHEXFile(nul);
  EXPECT_FALSE(a.loaded);
  EXPECT_EQ(a.badLine, 1U);
  EXPECT_EQ(a.problem, "the line does not begin with ':'");
  EXPECT_LE(zeros.taken, VexoLib::kHexBlockSize + 4096);

  EndlessText digits(':', '0');
  std::istream line(&digits);
  const VexoLib::HexFileCheck b = VexoLib::CheckTiloHEXFile(line);
  EXPECT_FALSE(b.loaded);
  EXPECT_EQ(b.badLine, 1U);
  EXPECT_NE(b.problem.find("longer than any Intel HEX record"), std::string::npos) << b.problem;
  EXPECT_LE(digits.taken, VexoLib::kHexBlockSize + 4096);
}

}  // namespace
