// The texts that need no device: the progress bar and line, durations, hexadecimal bytes, and
// the exit code of each ending.
#include <gtest/gtest.h>

#include <set>

#include "cli/Results.h"
#include "output/HexBytes.h"
#include "output/ProgressText.h"
#include "output/TimeStamp.h"

namespace Vexo {
namespace {

using std::chrono::milliseconds;

// Feeds literal values to functions that turn numbers into text and text into bytes, and compares
// whole results, so one space too many fails a test. The tests share nothing and can run in any
// order. The bar and the plain line get their closing words as literals, so a fault in the phase
// or duration text does not fail them too.
TEST(ProgressText, DurationsInWholeSeconds) {
  EXPECT_EQ(DurationText(milliseconds(0)), "0 s");
  EXPECT_EQ(DurationText(milliseconds(-300)), "0 s");
  EXPECT_EQ(DurationText(milliseconds(1499)), "1 s");
  // Rounding to the nearest second comes before the split into minutes: 59499 ms gives 59 s, while
  // 59500 ms gives 60 s and so 1 min 00 s.
  EXPECT_EQ(DurationText(milliseconds(59499)), "59 s");
  EXPECT_EQ(DurationText(milliseconds(59500)), "1 min 00 s");
  EXPECT_EQ(DurationText(milliseconds(125000)), "2 min 05 s");
}

TEST(ProgressText, TheBarFitsTheTerminalLessItsLastColumn) {
  EXPECT_EQ(ProgressBar(50, "about 20 s left", 81),
            "[############------------]  50 %  about 20 s left");
  EXPECT_EQ(ProgressBar(50, "packet 1 of 725, about 20 s left", 81).find(']'),
            ProgressBar(50, "closing", 81).find(']'))
      << "the bar keeps its width whatever the text";
  // A character in the last column can make a terminal wrap, so that column stays free. At 1 and 0
  // columns the limit is 0 and the bar must be an empty string.
  for (const int columns : {200, 80, 40, 35, 20, 1, 0}) {
    const std::string bar = ProgressBar(37, "packet 301 of 725, about 1 min 15 s left", columns);
    EXPECT_LE(static_cast<int>(bar.size()), std::max(columns - 1, 0)) << columns;
  }
  EXPECT_EQ(ProgressBar(37, "about 20 s left", 20), "37 %  about 20 s le") << "no room for a bar";
  EXPECT_EQ(ProgressBar(0, "starting", 40), "[----------]  0 %  starting");
  EXPECT_EQ(ProgressBar(100, "done in 47 s", 40), "[##########]  100 %  done in 47 s");
  EXPECT_EQ(ProgressBar(130, "x", 42), ProgressBar(100, "x", 42));
}

TEST(ProgressText, ThePhasesInWordsAndThePlainLine) {
  const std::vector<std::pair<int, std::string>> phases = {
      {0, "starting"},           {1, "update request (5 s pause)"}, {2, "erasing the unit"},
      {3, "erased (5 s pause)"}, {4, "packet 301 of 725"},          {5, "closing"}};
  // The packet numbers go in with each phase, but phase 4 alone shows them.
  for (const auto& [phase, text] : phases) EXPECT_EQ(PhaseText(phase, 301, 725), text) << phase;
  EXPECT_EQ(ProgressLine(42, "packet 301 of 725, about 20 s left"), "42 % packet 301 of 725, about 20 s left");
}

TEST(TimeStamp, ForAPersonAndForAProgram) {
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797771807418LL));
  EXPECT_EQ(IsoUtc(when), "2026-12-20T13:03:27.418Z");
  const std::string local = LocalTimeOfDay(when);
  // Twelve characters are hh:mm:ss.mmm. A wrong length stops the test here, as substr(6) throws on
  // a text shorter than six.
  ASSERT_EQ(local.size(), 12U) << local;
  EXPECT_EQ(local.substr(6), "27.418") << "the zone moves hours and minutes only";
  EXPECT_EQ(local[2], ':');
}

TEST(HexBytes, ReadsPairsWithWhiteSpaceBetweenThem) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(ParseHexBytes("cc"), Bytes{0xCC});
  EXPECT_EQ(ParseHexBytes("CC ff\t00\n"), (Bytes{0xCC, 0xFF, 0x00}));
  EXPECT_EQ(ParseHexBytes("ccff00"), (Bytes{0xCC, 0xFF, 0x00}));
  EXPECT_EQ(ParseHexBytes("0x99 0X01"), (Bytes{0x99, 0x01}));
  EXPECT_EQ(ParseHexBytes("0x9901 0a"), (Bytes{0x99, 0x01, 0x0A}));
  // White space may part pairs but not the two digits of one, 0x may only open a group, and no
  // bytes at all is a failure, not an empty list.
  for (const char* bad : {"", "   ", "c", "ccf", "c c", "zz", "0x", "0x9", "990x01", "cc,ff", "9 9"}) {
    EXPECT_EQ(ParseHexBytes(bad), std::nullopt) << bad;
  }
}

TEST(HexBytes, ShowsDigitsAndRowsOf16) {
  std::vector<std::uint8_t> bytes(18);
  // From i = 16 the sum passes 0xFF and the cast keeps the low byte, so the second row, at offset
  // 0x10, holds 00 01.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
  EXPECT_EQ(HexDigits({0xCC, 0x0A}), "cc0a");
  EXPECT_EQ(HexRows(bytes),
            "  00: f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff\n"
            "  10: 00 01");
}

TEST(Results, EachEndingHasItsWordAndTheListedCode) {
  const std::vector<std::pair<Result, int>> codes = {
      {Result::Ok, 0},           {Result::Error, 1},        {Result::Usage, 2},
      {Result::NoBridge, 3},     {Result::OtherRunMode, 4}, {Result::CannotOpen, 5},
      {Result::InUse, 5},        {Result::NoAnswer, 6},     {Result::BadFile, 7},
      {Result::RunFailed, 8},    {Result::Interrupted, 9},  {Result::Declined, 9},
      {Result::SeveralBridges, 10}};
  std::set<std::string> words;
  for (const auto& [result, code] : codes) {
    EXPECT_EQ(ExitCodeOf(result), code) << WordOf(result);
    words.insert(WordOf(result));
  }
  // The set drops duplicates, so equal sizes prove 13 distinct words, though codes 5 and 9 each
  // stand for two endings.
  EXPECT_EQ(words.size(), codes.size()) << "the words tell apart what the codes do not";
}

}  // namespace
}  // namespace Vexo
