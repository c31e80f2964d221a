// OpenTiloHEXFile from a stream: the image the array form loads, the same parse-error line on
// standard output, and nothing printed for the faults the array form does not print either.
#include <iostream>
#include <sstream>

#include "HexCode.h"
#include "HexText.h"
#include "vexolib/HexFileCheck.h"
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

using namespace hextest;

class DeviceStreamLoad : public SimTest {
 protected:
  void SetUp() override {
    world.PlugVexo(vexo);
    ASSERT_TRUE(byLines.Init(kVexoDeviceId, nullptr));
    ASSERT_TRUE(byStream.Init(kVexoDeviceId, nullptr));
  }
  void TearDown() override {
    byLines.Final();
    byStream.Final();
  }

  // Loads `lines` by the array form into one device and as text into the other; both results,
  // and what each printed.
  struct Loaded {
    bool lines;
    bool stream;
    std::string printedByLines;
    std::string printedByStream;
  };
  Loaded Load(const std::vector<std::string>& lines, const char* end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    Loaded l{};
    std::ostringstream out;
    std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
    l.lines = byLines.OpenTiloHEXFile(lines);
    l.printedByLines = out.str();
    out.str("");
    std::istringstream in(text);
    l.stream = byStream.OpenTiloHEXFile(in);
    l.printedByStream = out.str();
    std::cout.rdbuf(saved);
    return l;
  }
  bool SameImages() {
    auto& a = Fields(byLines);
    auto& b = Fields(byStream);
    return std::equal(a.memory->image.get(), a.memory->image.get() + a.ImageSize(), b.memory->image.get());
  }

  VexoDevice byLines;
  VexoDevice byStream;
};

TEST_F(DeviceStreamLoad, TheTestImageLoadsAsByItsLines) {
  const Loaded l = Load(HexCode::Lines, "\r\n");
  EXPECT_TRUE(l.lines);
  EXPECT_TRUE(l.stream);
  EXPECT_TRUE(SameImages());
  EXPECT_EQ(l.printedByStream, "");
}

TEST_F(DeviceStreamLoad, PrintsWhatTheArrayFormPrints) {
  for (const auto& lines : std::vector<std::vector<std::string>>{
           {Data(0x4000, {1}), ":10400000AABB", Data(0x4010, {2})},
           {Data(0x4000, {1}), "4000", Data(0x4010, {2})},
           {Data(0x4000, {1}), Record(0x00, 0x4010, {2}, Case::kLower, 1)}}) {
    const Loaded l = Load(lines, "\n");
    EXPECT_FALSE(l.lines);
    EXPECT_FALSE(l.stream);
    EXPECT_EQ(l.printedByStream, l.printedByLines);
    EXPECT_TRUE(SameImages());
  }
  EXPECT_EQ(Load({":10400000AABB"}, "\n").printedByStream,
            "Intel HEX line 1: record too short: 42 characters after the colon needed, 12 present\n");
}

// The image a check made loads as its text would: runs of bytes broken by blank ones, across
// the 64 KiB boundaries inside the region, up to its last byte; and it replaces what was there.
TEST_F(DeviceStreamLoad, TheCheckedImageLoadsAsItsText) {
  std::vector<std::string> lines;
  for (std::uint32_t address : {0x4000U, 0xFFF0U, 0x10000U, 0x1FFF8U, 0x27FF0U}) {
    lines.push_back(Upper(static_cast<std::uint16_t>(address >> 16)));
    lines.push_back(Data(static_cast<std::uint16_t>(address & 0xFFFF), {1, 2, 0xFF, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  }
  lines.push_back(kEndOfFile);
  ASSERT_TRUE(byLines.OpenTiloHEXFile(lines));
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::istringstream in(text);
  const HexFileCheck check = CheckTiloHEXFile(in);
  ASSERT_TRUE(byStream.OpenTiloHEXFile(std::vector<std::string>{Data(0x5000, {0x77}), kEndOfFile}));
  EXPECT_TRUE(byStream.OpenTiloImage(check));
  EXPECT_TRUE(SameImages()) << "the earlier load is gone, the check's bytes are there";

  HexFileCheck bad = check;
  bad.loaded = false;
  EXPECT_FALSE(byStream.OpenTiloImage(bad)) << "a check that did not load is refused";
  VexoDevice fresh;
  EXPECT_FALSE(fresh.OpenTiloImage(check)) << "before Init there is no image";
}

TEST_F(DeviceStreamLoad, NeedsInitsImage) {
  VexoDevice fresh;
  std::istringstream in(kEndOfFile);
  EXPECT_FALSE(fresh.OpenTiloHEXFile(in));
}

}  // namespace
}  // namespace VexoLib::testing
