// The embedded firmware image: its record layout, and what it puts into the memory image and
// onto the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HexCode.h"
#include "HexLoader.h"
#include "MemoryRegion.h"

namespace {

// Decoded independently of the loader, so that both can be checked against each other.
struct Decoded {
  std::uint8_t type = 0;
  std::uint16_t address = 0;
  std::vector<std::uint8_t> data;
  bool checksumOk = false;
};

// Splits a record into its byte count, two address bytes, type, data and checksum. A malformed
// line records a test failure and gives a default Decoded, which has type 0 and no data.
Decoded Decode(const std::string& line) {
  Decoded d;
  // The shortest record is the colon and five bytes of two digits, 11 characters, as in
  // ":00000001FF". Whole bytes after the colon make every valid length odd.
  if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0 ||
      line.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
    ADD_FAILURE() << "not a record: " << line;
    return d;
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 1; i < line.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
  }
  // The count byte covers the data only; the other five bytes are the count, address, type and
  // checksum. ":080000000c21040000000000c7" has count 8 and 13 bytes.
  EXPECT_EQ(bytes[0] + 5u, bytes.size()) << line;
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // The checksum byte is part of the sum, so a correct record adds up to 0 modulo 256: for
  // ":020000040000fa", 0x02 + 0x04 + 0xFA = 0x100.
  d.checksumOk = (sum & 0xFF) == 0;
  d.address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
  d.type = bytes[3];
  d.data.assign(bytes.begin() + 4, bytes.end() - 1);
  return d;
}

// Byte address and size of every data record, by element; -1 for other records.
struct Placement {
  // Signed and wider than 32 bits, so that -1 can't be mistaken for a byte address.
  std::int64_t address = -1;
  std::size_t size = 0;
};

// Keeps one entry per line, so indexes match the element numbers. The upper half set by a type
// 0x04 record holds until the next one: after ":020000040002f8", record address 0xAFF4 becomes
// 0x2AFF4.
std::vector<Placement> Place(const std::vector<std::string>& lines) {
  std::vector<Placement> placed(lines.size());
  std::uint32_t upper = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Decoded d = Decode(lines[i]);
    if (d.type == 0x04) upper = static_cast<std::uint32_t>(d.data.at(0) << 8 | d.data.at(1));
    if (d.type == 0x00) placed[i] = {std::int64_t{upper} << 16 | d.address, d.data.size()};
  }
  return placed;
}

const std::string kUpper0000 = ":020000040000fa";
const std::string kUpper0002 = ":020000040002f8";

// The totals check one another: 2362 data records, 15 upper-address records and one end record
// make 2378, and 2353 * 16 + 4 * 8 + 5 * 4 = 37700 bytes. Only the upper-address records repeat,
// 11 and 2 times over, which leaves 2365 distinct lines.
TEST(FirmwareImage, RecordMixAndQuotedRows) {
  const std::vector<std::string>& lines = HexCode::Lines;
  ASSERT_EQ(lines.size(), 2378u);
  EXPECT_EQ(lines[0], kUpper0000);
  EXPECT_EQ(lines[1], ":080000000c21040000000000c7");
  EXPECT_EQ(lines[3], ":104218000f0121000e7f24000e018800000000001d");
  EXPECT_EQ(lines[2376], ":08d328000040da000000fe00e5");
  EXPECT_EQ(lines[2377], ":00000001FF");
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 2365u);

  std::vector<std::size_t> upper0000, upper0002, endOfFile;
  std::size_t sizes[3] = {};  // 16, 8 and 4 bytes
  std::size_t dataBytes = 0, dataRecords = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Decoded d = Decode(lines[i]);
    EXPECT_TRUE(d.checksumOk) << "element " << i;
    // The end record is left out because it is the one line written with capital hex digits.
    if (i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].find_first_of("ABCDEF"), std::string::npos) << "element " << i;
    }
    if (lines[i] == kUpper0000) upper0000.push_back(i);
    if (lines[i] == kUpper0002) upper0002.push_back(i);
    if (d.type == 0x01) endOfFile.push_back(i);
    if (d.type == 0x00) {
      ++dataRecords;
      dataBytes += d.data.size();
      sizes[0] += d.data.size() == 16;
      sizes[1] += d.data.size() == 8;
      sizes[2] += d.data.size() == 4;
    }
  }
  EXPECT_EQ(dataRecords, 2362u);
  EXPECT_EQ(sizes[0], 2353u);
  EXPECT_EQ(sizes[1], 4u);
  EXPECT_EQ(sizes[2], 5u);
  EXPECT_EQ(dataBytes, 37700u);
  EXPECT_EQ(upper0000,
            (std::vector<std::size_t>{0, 2, 107, 110, 113, 116, 151, 244, 2348, 2362, 2370, 2375}));
  EXPECT_EQ(upper0002, (std::vector<std::size_t>{108, 111, 114}));
  EXPECT_EQ(endOfFile, (std::vector<std::size_t>{2377}));
}

// Data records of elements first..last follow one another from byte address begin to end.
void ExpectContiguous(const std::vector<Placement>& placed, std::size_t first, std::size_t last,
                      std::int64_t begin, std::int64_t end) {
  std::int64_t next = begin;
  for (std::size_t i = first; i <= last; ++i) {
    // Upper-address records may lie between the data records of a block; they take no space and
    // don't break the run.
    if (placed[i].address < 0) continue;
    EXPECT_EQ(placed[i].address, next) << "element " << i;
    next = placed[i].address + static_cast<std::int64_t>(placed[i].size);
  }
  EXPECT_EQ(next, end) << "elements " << first << " to " << last;
}

// Element order isn't address order: the block at 0x4000 comes after the one at 0x4218 that it
// joins. The five blocks hold 8 + 1652 + 12 + 536 + 35492 = 37700 bytes, the total counted above.
TEST(FirmwareImage, AddressBlocksInElementOrder) {
  const std::vector<Placement> placed = Place(HexCode::Lines);
  ASSERT_EQ(placed.size(), 2378u);
  ExpectContiguous(placed, 1, 1, 0x0, 0x8);
  ExpectContiguous(placed, 3, 106, 0x4218, 0x488C);
  ExpectContiguous(placed, 109, 115, 0x2AFF4, 0x2B000);
  ExpectContiguous(placed, 117, 150, 0x4000, 0x4218);
  ExpectContiguous(placed, 152, 2376, 0x488C, 0xD330);
  EXPECT_EQ(placed[109].size, 4u);
  EXPECT_EQ(placed[112].size, 4u);
  EXPECT_EQ(placed[115].size, 4u);
}

class LoadedFirmware : public testing::Test {
 protected:
  void SetUp() override {
    memory_ = VexoLib::TiloMemory::Create(region_);
    ASSERT_TRUE(memory_);
    std::ostringstream errors;
    ASSERT_TRUE(VexoLib::LoadIntelHex(HexCode::Lines, region_, memory_->Image(), errors));
    EXPECT_EQ(errors.str(), "");
  }

  const VexoLib::_MEMORY_REGION region_ = VexoLib::_MEMORY_REGION::Make(
      VexoLib::kTiloRegionType, VexoLib::kTiloRegionStart, VexoLib::kTiloRegionSize);
  std::shared_ptr<VexoLib::TiloMemory> memory_;
};

TEST_F(LoadedFirmware, FillsByteAddresses0x4000To0xD32FAndNothingElse) {
  std::vector<std::uint8_t> expected(memory_->imageSize, 0xFF);
  // Kept apart from the values, since a record may itself supply 0xFF, which looks the same as the
  // fill.
  std::vector<bool> given(memory_->imageSize, false);
  const std::vector<Placement> placed = Place(HexCode::Lines);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // Drops the -1 entries as well as the data at 0x0 and 0x2AFF4, which lies outside the region
    // and must leave no trace in the image.
    if (placed[i].address < 0x4000 || placed[i].address >= 0x28000) continue;
    const Decoded d = Decode(HexCode::Lines[i]);
    for (std::size_t k = 0; k < d.data.size(); ++k) {
      const auto at = static_cast<std::size_t>(placed[i].address - 0x4000) + k;
      expected.at(at) = d.data[k];
      given.at(at) = true;
    }
  }
  const auto image = memory_->Image();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), expected.begin(), expected.end()));
  for (std::size_t i = 0; i < given.size(); ++i) {
    // Image index 0 is byte address 0x4000, so the last index filled is 0x932F.
    const bool inside = i + 0x4000 <= 0xD32F;
    ASSERT_EQ(given[i], inside) << "byte address 0x" << std::hex << i + 0x4000;
    if (!inside) {
      ASSERT_EQ(image[i], 0xFF) << "byte address 0x" << std::hex << i + 0x4000;
    }
  }
}

TEST_F(LoadedFirmware, SecondByteOfEveryOddUnitAddressIsZero) {
  const auto image = memory_->Image();
  for (std::uint32_t unit = 0x2001; unit <= 0x6997; unit += 2) {
    // A unit address spans two bytes: unit 0x2001 has its second byte at index 3, and unit 0x6997
    // at 0x932F, the last byte filled.
    const std::size_t second = (unit - 0x2000) * 2 + 1;
    ASSERT_EQ(image[second], 0x00) << "unit address 0x" << std::hex << unit;
  }
}

// The programming run's walk over the region, reduced to what it sends: a program packet per
// non-blank position, and a program-complete command in front of one that follows blank ones.
struct Sent {
  bool programComplete;
  std::uint32_t unit;
  bool operator==(const Sent&) const = default;
};

// The counter runs in unit addresses and the read index in bytes, so the counter moves on only
// after a second byte. A packet stops early at the region's end, which also keeps the counter from
// stepping past the value the outer loop tests for.
std::vector<Sent> WalkPackets(std::span<const std::uint8_t> image, std::uint32_t start,
                              std::uint32_t size) {
  std::vector<Sent> sent;
  std::uint32_t counter = start;
  std::size_t read = 0;
  bool pending = false;
  while (counter != start + size) {
    const std::uint32_t packetUnit = counter;
    bool blank = true;
    for (std::size_t taken = 0; taken < VexoLib::tiloBytesPerPacket && counter != start + size;
         ++taken) {
      const bool secondByte = read % 2 == 1;
      // The index advances for every byte, even once the packet is known not to be blank.
      if (image[read++] != 0xFF && !(secondByte && counter % 2 == 1)) blank = false;
      if (secondByte) ++counter;
    }
    if (blank) {
      pending = true;
      continue;
    }
    // A run of blank packets gives one command however long it is, and none if nothing follows it.
    if (pending) sent.push_back({true, 0});
    pending = false;
    sent.push_back({false, packetUnit});
  }
  return sent;
}

TEST_F(LoadedFirmware, ProgrammingSends725PacketsWithNothingBetween) {
  std::vector<Sent> expected;
  // The last packet starts at 0x6988 = 0x2000 + 724 * 26. Data ends at unit 0x6997, inside that
  // packet, and the blank rest of the region adds no command.
  for (std::uint32_t unit = 0x2000; unit <= 0x6988; unit += 26) expected.push_back({false, unit});
  ASSERT_EQ(expected.size(), 725u);
  EXPECT_EQ(WalkPackets(memory_->Image(), region_.start(), region_.size()), expected);
}

// The walk itself: the second byte of an odd unit address does not make a packet non-blank,
// and a packet after blank ones is preceded by one program-complete command.
TEST(PacketWalk, BlankRulesOfTheTestWalk) {
  // Four packets of 26 units, starting at units 0, 26, 52 and 78. The first two count as blank, so
  // one command precedes the packet at 52 and none the one at 78.
  std::vector<std::uint8_t> image(std::size_t{26} * 2 * 4, 0xFF);
  image[3] = 0x00;           // second byte of unit 1 (odd): not looked at
  image[52 * 2 + 1] = 0x00;  // second byte of unit 52 (even): looked at
  image[52 * 3 + 2] = 0x12;  // first byte of unit 79
  EXPECT_EQ(WalkPackets(image, 0, 104), (std::vector<Sent>{{true, 0}, {false, 52}, {false, 78}}));
}

}  // namespace
