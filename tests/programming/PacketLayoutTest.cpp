// Which packet positions are sent, and how: blank packets, the program complete in front of a
// packet after a gap, and the short packet at the region's end.
#include "ProgrammingFixture.h"

namespace VexoLib::testing {
namespace {

using PacketLayout = ProgrammingTest;

constexpr std::uint32_t kLastPosition = 0x14000 - 18;  // the 36-byte one

TEST_F(PacketLayout, ABlankImageSendsOnlyTheThreeCommandsButWalksEveryPosition) {
  EXPECT_EQ(device.TiloProgram(true), kStarted);
  ASSERT_EQ(Frames().size(), 3U);
  EXPECT_EQ(Frames()[0], Short(0x59, 0x39));
  EXPECT_EQ(Frames()[1], Short(0x01, 0xE1));
  // The closing command still carries the last position the walk built, with byte 64 never
  // written, as no packet was sent.
  auto close = Short(0x5A, 0xE7);
  close[8] = 0x3F;
  close[9] = 0x01;
  close[11] = 36;
  std::fill(close.begin() + 28, close.begin() + 64, std::uint8_t{0xFF});
  EXPECT_EQ(Frames()[2], close);
  EXPECT_EQ(ProgressLines().size(), kPositions);
  EXPECT_EQ(ProgressLines().back(), "0x13FEE\n");
}

TEST_F(PacketLayout, GapsGetOneProgramCompleteAndTheLastPacketIsShort) {
  SetImageByte(0x2000, 0, 0x12);  // position 0: sent
  SetImageByte(0x201B, 1, 0x34);  // position 1: only the second byte of an odd address: blank
  SetImageByte(0x2049, 1, 0x00);  // position 2 (0x2034..0x204D): the same, and one more:
  SetImageByte(0x2036, 1, 0x56);  //   the second byte of an even address counts
  SetImageByte(0x204E, 0, 0x78);  // position 3: sent right after, no program complete
  SetImageByte(kLastPosition, 0, 0x9A);        // the last position: its first byte
  SetImageByte(0x13FFF, 0, 0xBC);              //   and the first byte of its last address
  EXPECT_EQ(device.TiloProgram(true), kStarted);

  const auto& f = Frames();
  ASSERT_EQ(f.size(), 9U);
  const auto gapClose = Short(0x5A, 0xE7);
  EXPECT_EQ(AddressOf(f[2]), 0x2000U);
  EXPECT_EQ(f[3], gapClose) << "blank position 1 was skipped";
  EXPECT_EQ(AddressOf(f[4]), 0x2034U);
  EXPECT_EQ(f[4][12 + 5], 0x56);
  EXPECT_EQ(AddressOf(f[5]), 0x204EU);
  EXPECT_EQ(f[6], gapClose) << "one program complete for a run of blank positions";
  const auto& last = f[7];
  EXPECT_EQ(AddressOf(last), kLastPosition);
  EXPECT_EQ(last[11], 36);
  EXPECT_TRUE(std::all_of(last.begin() + 12, last.begin() + 28, [](auto b) { return b == 0; }));
  EXPECT_EQ(last[28], 0x9A);
  EXPECT_EQ(last[28 + 34], 0xBC);
  EXPECT_EQ(last[63], 0xFF);
  EXPECT_EQ(f[8][6], 0x5A);
  EXPECT_EQ(f[8][64], last[64]) << "the closing command keeps the last check byte";

  EXPECT_EQ(Unit().PacketsProgrammed(), 4U);
  auto expected = Image();
  expected[(0x201B - kStart) * 2 + 1] = 0xFF;  // in the packet that was not sent
  EXPECT_EQ(Unit().Flash(), expected) << "the short packet lands at the region's end";
}

}  // namespace
}  // namespace VexoLib::testing
