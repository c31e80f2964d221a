// Intel HEX text loaded through the C interface, from a buffer or a file: what it read, and a
// bad line that leaves the image as it was.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "CApiFixture.h"
#include "DeviceState.h"
#include "c_api/Bridge.h"

namespace VexoLib::testing {
namespace {

class CApiLoading : public CApiTest {
 protected:
  void SetUp() override {
    world.PlugVexo(vexo);
    OpenFirst();
  }
  // The device object's memory image.
  std::vector<std::uint8_t> Image() {
    // Reaches past the C interface into the device object's state and returns a copy, so a later
    // load does not change what was taken.
    const State& d = Fields(bridge->device);
    return {d.memory->image.get(), d.memory->image.get() + d.ImageSize()};
  }
  // An image with nothing loaded: 0x24000 bytes of 0xFF. The image starts at byte address 0x4000,
  // so it ends at 0x28000, just behind the last record of FewPackets at 0x27FF0.
  static std::vector<std::uint8_t> Blank() { return std::vector<std::uint8_t>(0x24000, 0xFF); }
};

TEST_F(CApiLoading, ABufferLoadsAndTellsWhatItRead) {
  vexo_load_info info{};
  ASSERT_EQ(LoadText(FewPackets(), &info), VEXO_OK);
  EXPECT_EQ(info.lines, 8U);
  EXPECT_EQ(info.bad_line, 0U);
  EXPECT_EQ(info.end_of_file_line, 8U);
  EXPECT_EQ(info.line_after_end, 0U);
  // 16, 8 and 16 bytes from the three records inside the region; the 8 bytes below it and the 4
  // above are read as lines but not counted here.
  EXPECT_EQ(info.bytes_in_region, 40U);
  EXPECT_EQ(info.program_packets, 3U);
  EXPECT_EQ(Image(), FewPacketsFlash());
  EXPECT_EQ(LoadProblem(), "");
}

// One bad line and how its problem text begins; only the beginning is compared, so the wording
// after it may change.
struct BadText {
  const char* name;
  std::string line;
  const char* problemStart;
};
void PrintTo(const BadText& t, std::ostream* os) { *os << t.name; }

class BadLine : public CApiLoading, public ::testing::WithParamInterface<BadText> {};

// The good first line is not loaded either: the text is refused whole.
TEST_P(BadLine, RefusesTheWholeTextAndNamesTheLine) {
  const std::string text = Lines({hextest::Data(0x4000, hextest::Bytes(16)), GetParam().line, hextest::kEndOfFile});
  vexo_load_info info{};
  EXPECT_EQ(LoadText(text, &info), VEXO_E_BAD_FILE);
  EXPECT_EQ(info.bad_line, 2U);
  EXPECT_EQ(info.end_of_file_line, 0U);
  EXPECT_EQ(LoadProblem().rfind(std::string("line 2: ") + GetParam().problemStart, 0), 0U) << LoadProblem();
  EXPECT_EQ(Image(), Blank());
  EXPECT_EQ(vexo_bridge_program(bridge, nullptr, nullptr), VEXO_E_NO_IMAGE) << "nothing to program";
  EXPECT_TRUE(world.DebugOutput().empty()) << "nothing was sent";

  // The refused text leaves the handle usable; the next good load needs no reset.
  ASSERT_EQ(LoadText(FewPackets()), VEXO_OK);
  EXPECT_EQ(LoadProblem(), "") << "a load that works forgets the last one's problem";
}

// Each line trips a different check. In NotHexadecimal the G falls in the record type, which is
// why the problem quotes "0G" and not the whole line.
INSTANTIATE_TEST_SUITE_P(
    CApi, BadLine,
    ::testing::Values(BadText{"NoColon", "10400000", "the line does not begin with ':'"},
                      BadText{"WrongChecksum", hextest::Record(0, 0x4010, hextest::Bytes(4), hextest::Case::kUpper, 1), "checksum"},
                      BadText{"NotHexadecimal", ":0440100G0102030400", "\"0G\" is not a hexadecimal number"},
                      BadText{"TooLong", ":" + std::string(2000, '0'), "the line is longer than"}),
    [](const ::testing::TestParamInfo<BadText>& p) { return std::string(p.param.name); });

TEST_F(CApiLoading, AFileLoadsAsItsTextDoesAndAMissingOneIsTold) {
  // The random number keeps test runs at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("capi-load-" + std::to_string(std::random_device{}()) + ".hex");
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // load. Binary mode keeps the "\r\n" line ends as they are.
  std::ofstream(path, std::ios::binary) << FewPackets();
  vexo_load_info info{};
  EXPECT_EQ(vexo_bridge_load_file(bridge, path.string().c_str(), &info), VEXO_OK);
  EXPECT_EQ(info.program_packets, 3U);
  EXPECT_EQ(Image(), FewPacketsFlash());
  std::filesystem::remove(path);

  // A stale count put in by hand, to show that a failed load clears the caller's structure too.
  info.lines = 99;
  EXPECT_EQ(vexo_bridge_load_file(bridge, path.string().c_str(), &info), VEXO_E_CANNOT_READ);
  EXPECT_EQ(info.lines, 0U);
  EXPECT_EQ(LoadProblem(), "the file cannot be opened");
  EXPECT_EQ(vexo_bridge_load_file(bridge, nullptr, &info), VEXO_E_INVALID_ARGUMENT);
  EXPECT_EQ(vexo_bridge_load_buffer(bridge, nullptr, 3, &info), VEXO_E_INVALID_ARGUMENT);
}

TEST_F(CApiLoading, TextWithNothingForTheRegionLoadsButGivesNothingToProgram) {
  // Below the region only, and an empty text: both load, as the library's loader has it.
  EXPECT_EQ(LoadText(Lines({hextest::Data(0x0000, hextest::Bytes(8)), hextest::kEndOfFile})), VEXO_OK);
  // The empty text replaces the load before it, and neither leaves anything to program, so the run
  // is refused before a single frame reaches the unit.
  EXPECT_EQ(LoadText(""), VEXO_OK);
  EXPECT_EQ(vexo_bridge_program(bridge, nullptr, nullptr), VEXO_E_NO_IMAGE);
  EXPECT_TRUE(vexo->Unit().Frames().empty()) << "the unit is not erased for nothing";
}

}  // namespace
}  // namespace VexoLib::testing
