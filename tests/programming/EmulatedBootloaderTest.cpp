// The emulated bootloader refuses what a real one would, so that the run's tests mean
// something: a wrong check byte, commands before the update request.
#include <gtest/gtest.h>

#include <numeric>

#include "TiloUnit.h"

namespace VexoLib::testing {
namespace {

using emulator::Report;
using emulator::TiloUnit;

Report Short(std::uint8_t code, std::uint8_t check) {
  Report r{};
  const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x06, code, check};
  std::copy(std::begin(head), std::end(head), r.begin());
  return r;
}

// The address goes in low byte first, so 0x2000 puts 0x00 in byte 7 and 0x20 in byte 8. Byte 64 is
// the sum of the 52 data bytes alone, cut to 8 bits: 52 * 0x12 = 0x3A8 gives 0xA8.
Report Packet(std::uint32_t address, std::uint8_t value) {
  Report r{};
  const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x3F, 0x0A};
  std::copy(std::begin(head), std::end(head), r.begin());
  for (int i = 0; i < 4; ++i) r[7 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (8 * i));
  r[11] = 52;
  std::fill(r.begin() + 12, r.begin() + 64, value);
  r[64] = static_cast<std::uint8_t>(std::accumulate(r.begin() + 12, r.begin() + 64, 0U));
  return r;
}

// An accepted command comes back with its own code in byte 6. A missing answer fails the
// expectation but returns 0 instead of indexing an empty list.
std::uint8_t AnswerCode(TiloUnit& unit, const Report& frame) {
  const auto answers = unit.Handle(frame);
  EXPECT_EQ(answers.size(), 1U);
  return answers.empty() ? 0 : answers[0][6];
}

TEST(EmulatedBootloader, RefusesWhatARealOneWould) {
  TiloUnit unit;
  EXPECT_EQ(AnswerCode(unit, Short(0x01, 0xE1)), TiloUnit::kRefused) << "erase before the request";
  EXPECT_EQ(AnswerCode(unit, Short(0x59, 0x3A)), TiloUnit::kRefused) << "wrong check byte";
  EXPECT_EQ(AnswerCode(unit, Short(0x59, 0x39)), 0x59);
  // The same frame that was refused at first; the accepted request makes the difference.
  EXPECT_EQ(AnswerCode(unit, Short(0x01, 0xE1)), 0x01);
  auto bad = Packet(0x2000, 0x12);
  ++bad[64];
  EXPECT_EQ(AnswerCode(unit, bad), TiloUnit::kRefused);
  // 52 bytes at two per address cover 26 addresses, up to 0x1400A, beyond the end at 0x14000.
  EXPECT_EQ(AnswerCode(unit, Packet(0x13FF0, 0x12)), TiloUnit::kRefused) << "past the flash";
  EXPECT_TRUE(std::all_of(unit.Flash().begin(), unit.Flash().end(), [](auto b) { return b == 0xFF; }));
  EXPECT_EQ(AnswerCode(unit, Packet(0x2000, 0x12)), 0x0A);
  EXPECT_EQ(unit.Flash()[0], 0x12);
  // Refused frames are recorded too.
  EXPECT_EQ(unit.Frames().size(), 7U);
}

}  // namespace
}  // namespace VexoLib::testing
