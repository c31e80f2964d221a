// vexo flash and the files it is given: each bad file refused with its line and why, before
// anything is sent, in text and in JSON.
#include <string>

#include "FlashFixture.h"
#include "HexText.h"

namespace VexoLib::testing {
namespace {

using namespace hextest;

// These tests give vexo flash files it must turn away and check that it ends with code 7, says
// why, and sends the bridge nothing. Each row of the table becomes one test: its text is written
// to a file, and its message, joined to that file's path, must come out the same in plain text and
// in JSON. Two separate tests cover what a row cannot hold, a directory and a path without a file,
// and the fields reported for an empty one.
struct BadFile {
  std::string name;
  std::string text;       // nullopt-like: empty name means no file
  std::string message;    // after "FILE"
  // A number only where a line itself cannot be read. CutShort and TextAfterTheEnd name a line in
  // their message but expect null, since each of their lines is well formed.
  nlohmann::json badLine;
};
// googletest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

const BadFile kBadFiles[] = {
    {"NoColon", Data(0x4000, {1}) + "\n\n" + Data(0x4010, {2}).substr(1) + "\n",
     ":3: the line does not begin with ':'", 3},
    {"Checksum", Data(0x4000, {1}) + "\n" + Record(0x00, 0x4010, {2}, Case::kUpper, 1) + "\n",
     ":2: checksum AE does not match the record's bytes, which need AD", 2},
    {"ParseError", ":10400000AABB\n", ":1: record too short: 42 characters after the colon needed, 12 present", 1},
    {"NothingInTheRegion", Data(0x0000, Bytes(16)) + "\n" + kEndOfFile + "\n",
     " puts nothing into the Tilo unit's region (byte addresses 0x4000 to 0x27FFF): its data lies at "
     "0x0 to 0xF; is it made for another device?",
     nullptr},
    {"ForAnotherDevice", Upper(0x0800) + "\n" + Data(0x0000, Bytes(16)) + "\n" + kEndOfFile + "\n",
     " puts nothing into the Tilo unit's region (byte addresses 0x4000 to 0x27FFF): its data lies at "
     "0x8000000 to 0x800000F; is it made for another device?",
     nullptr},
    {"NoData", kEndOfFile + "\n",
     " puts nothing into the Tilo unit's region (byte addresses 0x4000 to 0x27FFF): it holds no data", nullptr},
    // A download that stopped: what it holds loads, but the unit would get half an image.
    {"CutShort", Data(0x4000, Bytes(16)) + "\n" + Data(0x4010, Bytes(16)) + "\n",
     ":2: the file ends without its end-of-file record (:00000001FF); it looks cut short", nullptr},
    {"TextAfterTheEnd", Data(0x4000, Bytes(16)) + "\n" + kEndOfFile + "\n\n" + Data(0x4010, Bytes(16)) + "\n",
     ":4: text follows the end-of-file record of line 2, which the unit would never get; is this "
     "two files joined?",
     nullptr},
    {"Empty", "", " is empty", nullptr},
    {"NulBytes", std::string(100000, '\0'),
     " is not an Intel HEX text file: the first line does not begin with ':'", 1},
};

// Flash's SetUp plugs a bridge, so one is there to be touched.
class FlashBadFile : public Flash, public ::testing::WithParamInterface<BadFile> {};

TEST_P(FlashBadFile, IsRefusedWithItsLineBeforeAnythingIsSent) {
  const BadFile& b = GetParam();
  const std::string file = File(b.name + ".hex", b.text);
  const ToolRun text = Run({"flash", file});
  EXPECT_EQ(text.code, 7);
  EXPECT_EQ(text.err, "vexo: " + file + b.message + "\n");
  EXPECT_EQ(text.out, "") << "the loader printed nothing either";

  const ToolRun json = Run({"flash", "--json", file});
  EXPECT_EQ(json.code, 7);
  EXPECT_EQ(json.Json()["result"], "bad-file");
  EXPECT_EQ(json.Json()["image"]["badLine"], b.badLine);
  EXPECT_EQ(json.Json()["message"], file + b.message);
  // Checked after both runs, so it holds for text and JSON alike.
  EXPECT_TRUE(vexo->Received().empty()) << "no device was touched";
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Flash, FlashBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& p) { return p.param.name; });

TEST_F(Flash, ADirectoryAndAnEmptyFileAreSaidSo) {
  const ToolRun directory = Run({"flash", "--json", ::testing::TempDir()});
  EXPECT_EQ(directory.code, 7);
  EXPECT_EQ(directory.Json()["message"], ::testing::TempDir() + " is a directory");
  const ToolRun empty = Run({"flash", "--json", File("empty.hex", "")});
  EXPECT_EQ(empty.code, 7);
  EXPECT_EQ(empty.Json()["image"]["loaded"], false) << "an empty file loaded nothing";
  // This field has a sentence of its own, without the path that begins the message.
  EXPECT_EQ(empty.Json()["image"]["problem"], "the file is empty");
  EXPECT_TRUE(vexo->Received().empty());
}

TEST_F(Flash, AFileThatCannotBeOpened) {
  const ToolRun run = Run({"flash", "--json", ::testing::TempDir() + "no-such-file.hex"});
  EXPECT_EQ(run.code, 7);
  EXPECT_NE(run.Json()["message"].get<std::string>().find("cannot open"), std::string::npos);
  EXPECT_TRUE(vexo->Received().empty());
}

}  // namespace
}  // namespace VexoLib::testing
