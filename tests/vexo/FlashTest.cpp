// vexo flash against the emulated bridge: what it loads and sends, and how it ends, for the test
// image, a file with a few packets, a bridge that goes during the run and a user who does not
// confirm. Bad files: FlashFileTest.cpp.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <vexolib/HexFileCheck.h>


#include "HexText.h"
#include "TiloUnit.h"
#include "FlashFixture.h"
#include "ToolRun.h"

namespace VexoLib::testing {
namespace {

using namespace hextest;

std::string TestImageText() {
  std::ifstream in(VEXO_TEST_IMAGE_HEX, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unit's flash after a run of `lines`: 0xFF where the image gives nothing.
std::vector<std::uint8_t> FlashOf(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& stored) {
  std::vector<std::uint8_t> flash(0x24000, 0xFF);
  for (const auto& [byteAddress, bytes] : stored) {
    std::copy(bytes.begin(), bytes.end(), flash.begin() + static_cast<std::ptrdiff_t>(byteAddress - 0x4000));
  }
  return flash;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}


TEST_F(Flash, TheTestImage) {
  const std::string file = File("image.hex", TestImageText());
  const ToolRun run = Run({"flash", file, "--json"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  const nlohmann::json doc = run.Json();
  EXPECT_EQ(doc["result"], "ok");
  EXPECT_EQ(doc["file"], file);
  const nlohmann::json& image = doc["image"];
  EXPECT_EQ(image["loaded"], true);
  EXPECT_EQ(image["lines"], 2378);
  EXPECT_EQ(image["bytesInRegion"], 0xD330 - 0x4000);
  EXPECT_EQ(image["recordsBelowRegion"], 1);
  EXPECT_EQ(image["recordsAboveRegion"], 3);
  EXPECT_EQ(image["programPackets"], 725);
  EXPECT_TRUE(image["badLine"].is_null());
  EXPECT_EQ(doc["bridge"]["state"], "attached");
  EXPECT_EQ(doc["run"]["outcome"], "completed");
  EXPECT_EQ(doc["run"]["percent"], 100);
  // On the simulated clock: the run's pauses and answers, and the ticks around them.
  EXPECT_NEAR(doc["run"]["seconds"].get<double>(), 47.0, 1.5);
  EXPECT_EQ(Packets(), 725U);

  EXPECT_EQ(doc["run"]["progress"], 100);

  // The plain lines of a run whose standard error is no terminal: each phase, a per-cent that
  // moves with the run's time (the pauses too), the packets, and the end with its length.
  const std::vector<std::string> lines = Lines(run.err);
  EXPECT_EQ(lines.front(), "vexo: 0 % starting, about 48 s left");
  // The time left, within a second: which tick sees a phase begin may differ by one. The lines
  // are drawn four times a second, so a per-cent that lasts less than that may not be told.
  const std::vector<std::pair<std::string, int>> told = {{"vexo: 0 % update request (5 s pause)", 48},
                                                         {"vexo: 9 % update request (5 s pause)", 43},
                                                         {"vexo: 10 % erasing the unit", 43},
                                                         {"vexo: 15 % erased (5 s pause)", 40},
                                                         {"vexo: 20 % packet 1 of 725", 38},
                                                         {"vexo: 99 % closing", 0}};
  for (const auto& [start, seconds] : told) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&start = start](const std::string& l) { return l.rfind(start + ", about ", 0) == 0; });
    ASSERT_NE(line, lines.end()) << start << "\n" << run.err;
    const int left = std::stoi(line->substr(start.size() + 8));
    EXPECT_LE(std::abs(left - seconds), 1) << *line;
  }
  // On the simulated clock the answers take no time: 725 exchanges of 50 ms after the pauses.
  EXPECT_EQ(lines.back(), "vexo: 100 % done in 46 s");
  EXPECT_EQ(run.err.find("region"), std::string::npos) << "no library words";
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

TEST_F(Flash, AFileWithAFewPacketsFlashesEqualToItsImage) {
  const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> stored = {
      {0x4000, Bytes(16)}, {0x9000, Bytes(8, 0x40)}, {0x27FF0, Bytes(16, 0x80)}};
  const std::string text = Data(0x4000, Bytes(16)) + "\r\n" + Data(0x9000, Bytes(8, 0x40)) + "\r\n" +
                           Upper(2) + "\r\n" + Data(0x7FF0, Bytes(16, 0x80)) + "\r\n" + kEndOfFile + "\r\n";
  const ToolRun run = Run({"flash", File("few.hex", text)});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(vexo->Unit().Flash(), FlashOf(stored));
  EXPECT_EQ(Packets(), 3U);
  EXPECT_NE(run.out.find("5 lines, 40 bytes inside the region, 0 data records below and 0 above it "
                         "skipped; 3 program packets, about 10 s"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("completed in 10 s"), std::string::npos) << run.out;
}

TEST_F(Flash, ABridgeThatGoesDuringTheRun) {
  vexo->Unit().faults.vanishAfterFrames = 300;
  const ToolRun run = Run({"--json", "flash", File("image.hex", TestImageText())});
  EXPECT_EQ(run.code, 8);
  const nlohmann::json doc = run.Json();
  EXPECT_EQ(doc["result"], "run-failed");
  EXPECT_EQ(doc["run"]["outcome"], "failed");
  // 298 packets of 2836 positions: the last per-cent told before the run failed.
  EXPECT_GE(doc["run"]["percent"], 9);
  EXPECT_LE(doc["run"]["percent"], 10);
  EXPECT_NE(doc["message"].get<std::string>().find("the run failed at packet 299 of 725"), std::string::npos)
      << doc["message"];
}

TEST_F(Flash, ABridgeInUseIsNotTouched) {
  world.ClaimForAnotherProcess(id, true);
  const ToolRun run = Run({"flash", "--json", File("image.hex", TestImageText())});
  EXPECT_EQ(run.code, 5);
  EXPECT_EQ(run.Json()["result"], "in-use");
  EXPECT_TRUE(vexo->Received().empty());
}

TEST_F(Flash, ATerminalIsAskedFirst) {
  const std::string file = File("image.hex", Data(0x4000, {1}) + "\n" + kEndOfFile + "\n");
  for (const char* no : {"n\n", "\n", "", "yess\n"}) {
    const ToolRun run = Run({"flash", "--json", file}, no, true);
    EXPECT_EQ(run.code, 9) << no;
    EXPECT_EQ(run.Json()["result"], "declined");
    EXPECT_NE(run.err.find("[y/N]"), std::string::npos);
  }
  EXPECT_TRUE(vexo->Unit().Frames().empty()) << "nothing but the target queries went out";

  const ToolRun yes = Run({"flash", file}, "y\n", true);
  EXPECT_EQ(yes.code, 0);
  // The bar, redrawn in place, ends with its line.
  EXPECT_NE(yes.err.find("\r["), std::string::npos);
  EXPECT_EQ(yes.err.back(), '\n');
  EXPECT_NE(yes.err.find("100 %  done in 10 s"), std::string::npos) << yes.err;

  const std::size_t frames = vexo->Unit().Frames().size();
  EXPECT_EQ(Run({"flash", "-y", file}, "", true).code, 0) << "--yes asks nothing";
  EXPECT_GT(vexo->Unit().Frames().size(), frames);
}

#if !defined(_WIN32)
// The file is read once: from a pipe as from a disk, and the device object loads the bytes the
// check accepted.
TEST_F(Flash, AFileFromAPipeIsReadOnceAndFlashed) {
  const std::string fifo = ::testing::TempDir() + "vexo_flash_fifo_" + std::to_string(::getpid());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = TestImageText();
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
  const ToolRun run = Run({"flash", "--json", fifo});
  writer.join();
  std::remove(fifo.c_str());
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Packets(), 725U);
  std::istringstream again(text);
  EXPECT_TRUE(vexo->Unit().Flash() == VexoLib::CheckTiloHEXFile(again).image) << "the unit holds the file's image";
}
#endif

// Input that answers the confirmation, after another program's update has taken the bridge:
// both programs found it free, and this one's run comes second.
class TakenWhenAsked : public std::streambuf {
 public:
  explicit TakenWhenAsked(std::function<void()> take) : take_(std::move(take)) {}

 protected:
  int_type underflow() override {
    if (!answered_) {
      take_();
      answered_ = true;
      setg(answer_, answer_, answer_ + 2);
      return traits_type::to_int_type(answer_[0]);
    }
    return traits_type::eof();
  }

 private:
  std::function<void()> take_;
  bool answered_ = false;
  char answer_[3] = "y\n";
};

TEST_F(Flash, ABridgeTakenByAnotherProgramBeforeTheRunIsInUseAndNothingIsSent) {
  const std::string file = File("one.hex", Data(0x4000, {1}) + "\n" + kEndOfFile + "\n");
  TakenWhenAsked user([&] { world.ClaimForAnotherProcess(id, true); });
  std::istream in(&user);
  const ToolRun run = Run({"flash", "--json", file}, in, true);
  EXPECT_EQ(run.code, 5) << run.out;
  EXPECT_EQ(run.Json()["result"], "in-use");
  EXPECT_EQ(run.Json()["run"]["outcome"], "failed");
  EXPECT_TRUE(vexo->Unit().Frames().empty()) << "no frame reached the unit";
}

TEST_F(Flash, VerboseShowsTheRunsLinesAsTheyComeAndQuietOnlyTheResult) {
  const std::string file = File("one.hex", Data(0x4000, {1}) + "\n" + kEndOfFile + "\n");
  world.ClearDebugOutput();
  const ToolRun verbose = Run({"flash", "-v", file});
  EXPECT_EQ(verbose.code, 0);
  const std::vector<std::string> lines = Lines(verbose.err);
  for (const char* line : {"debug: UPDATE STARTED", "debug: ERASE COMPLETED", "debug: 0x2000", "debug: 0x13FEE",
                           "debug: UPDATE COMPLETED"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << verbose.err;
  }
  EXPECT_TRUE(world.DebugOutput().empty()) << "shown instead of the debugger channel";

  const ToolRun quiet = Run({"flash", "--quiet", file});
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "completed in 10 s\n");
}

// A run that fails says where, why, what has become of the unit and what to do next, in text and
// in the document's fields. Frames: 1 the update request, 2 the erase, then the packets.
struct RunFailureCase {
  std::string name;
  std::function<void(emulator::VexoBridge&)> fault;
  std::string message;
  nlohmann::json fields;  // a part of "run"
};
void PrintTo(const RunFailureCase& c, std::ostream* os) { *os << c.name; }

const RunFailureCase kRunFailures[] = {
    {"TheBridgeGoesAfter200Packets", [](emulator::VexoBridge& v) { v.Unit().faults.vanishAfterFrames = 202; },
     "the run failed at packet 201 of 725 (unit address 0x3450): the bridge went away. The unit is erased or "
     "half-written and will not run until it is programmed: reconnect the bridge, then run flash again now.",
     {{"step", "program-packet"}, {"cause", "bridge-gone"}, {"packet", 201}, {"packets", 725},
      {"packetsAnswered", 200}, {"address", 0x3450}, {"unit", "erased-or-half-written"}}},
    {"NoAnswerToTheErase", [](emulator::VexoBridge& v) { v.Unit().faults.silentAtFrame = 2; },
     "the run failed at the erase: the unit did not answer within 8 s. The unit is erased or half-written and "
     "will not run until it is programmed: do not unplug it, run flash again now.",
     {{"step", "erase"}, {"cause", "no-answer"}, {"packet", nullptr}, {"packetsAnswered", 0}}},
    {"TheAnswerToPacket5IsForAnotherAddress", [](emulator::VexoBridge& v) { v.Unit().faults.wrongAddressAtPacket = 5; },
     "the run failed at packet 5 of 725 (unit address 0x2068): the unit's answer was for unit address 0x2069, "
     "not 0x2068. The unit is erased or half-written and will not run until it is programmed: do not unplug "
     "it, run flash again now.",
     {{"cause", "wrong-answer"}, {"answerCode", 0x0A}, {"answerAddress", 0x2069}, {"address", 0x2068}}},
    {"AWrongAnswerToTheUpdateRequest", [](emulator::VexoBridge& v) { v.Unit().faults.wrongEchoAtFrame = 1; },
     "the run failed at the update request: the unit answered with code 0xA6, not 0x59. The unit has not been "
     "erased: run flash again.",
     {{"step", "update-request"}, {"cause", "wrong-answer"}, {"answerCode", 0xA6}, {"unit", "not-erased"},
      {"next", "run flash again"}}},
};

class FlashRunFailure : public Flash, public ::testing::WithParamInterface<RunFailureCase> {};

TEST_P(FlashRunFailure, SaysWhereWhyAndWhatNextInTheDocument) {
  const RunFailureCase& c = GetParam();
  c.fault(*vexo);
  const ToolRun json = Run({"flash", "--json", File("image.hex", TestImageText())});
  EXPECT_EQ(json.code, 8);
  const nlohmann::json doc = json.Json();
  EXPECT_EQ(doc["message"], c.message);
  for (const auto& [key, value] : c.fields.items()) EXPECT_EQ(doc["run"][key], value) << key;
}

TEST_P(FlashRunFailure, SaysWhereWhyAndWhatNextInWords) {
  const RunFailureCase& c = GetParam();
  c.fault(*vexo);
  const ToolRun text = Run({"flash", File("image.hex", TestImageText())});
  EXPECT_EQ(text.code, 8);
  const std::vector<std::string> lines = Lines(text.err);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines.back(), "vexo: " + c.message);
  EXPECT_NE(lines[lines.size() - 2].find("% failed at "), std::string::npos)
      << "the progress ends where the run stopped: " << lines[lines.size() - 2];
  EXPECT_EQ(text.err.find("region"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Flash, FlashRunFailure, ::testing::ValuesIn(kRunFailures),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace VexoLib::testing
