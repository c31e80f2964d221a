// Traces recorded from the emulated unit through the real program (tests/traces/*.jsonl),
// replayed on the simulated platform against the library and TILO_ZE_update's flow: each ends
// as it ended when it was recorded, with exactly the writes it recorded. A trace whose answer is
// changed makes the replay stop at that point; traces that are not traces are refused with
// their line; and what the library records is a trace that replays.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HexCode.h"
#include "SimFixture.h"
#include "TracePlayer.h"
#include "flow/UpdateSteps.h"
#include "vexolib/Trace.h"

namespace VexoLib::testing {
namespace {

class Lines final : public TiloUpdate::Console {
 public:
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  void Write(std::string_view /*text*/) override {}
  void WriteNotice(std::string_view text) override { lines.push_back("notice: " + std::string(text)); }
  std::optional<char> ReadKeyWithEcho() override { return std::nullopt; }
  std::optional<char> ReadKeyWithoutEcho() override { return std::nullopt; }
  [[nodiscard]] bool InputEnded() const override { return true; }
  std::vector<std::string> lines;
};

std::string TraceText(const std::string& name) {
  std::ifstream in(std::string(VEXO_TRACES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

emulator::Trace Parsed(const std::string& text) {
  std::istringstream in(text);
  auto read = emulator::Trace::Read(in);
  if (auto* problem = std::get_if<std::string>(&read)) ADD_FAILURE() << *problem;
  return std::get<emulator::Trace>(read);
}

struct Recorded {
  const char* file;
  std::vector<std::string> lines;  // what TILO_ZE_update said
};
void PrintTo(const Recorded& r, std::ostream* os) { *os << r.file; }

const Recorded kRecorded[] = {
    {"whole-update.jsonl", {"UPDATE IN PROGRESS...", "UPDATE COMPLETED"}},
    {"vanish.jsonl", {"UPDATE IN PROGRESS...", "UPDATE ERROR"}},
    {"wrong-echo.jsonl", {"UPDATE IN PROGRESS...", "UPDATE ERROR"}},
    {"silent.jsonl", {"DEVICE NOT FOUND"}},
    {"other-run-mode.jsonl", {"DEVICE NOT FOUND"}},
};

class ReplayedTrace : public SimTest, public ::testing::WithParamInterface<Recorded> {};

TEST_P(ReplayedTrace, TheUpdateEndsAsRecordedWithTheRecordedWrites) {
  const sim::PlayedTrace played(world, Parsed(TraceText(GetParam().file)));
  Lines console;
  TiloUpdate::steps::UpdateVexo<VexoDevice>(console);
  EXPECT_EQ(console.lines, GetParam().lines);
  EXPECT_EQ(played.Verdict(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Traces, ReplayedTrace, ::testing::ValuesIn(kRecorded), [](const auto& p) {
  std::string name = p.param.file;
  name = name.substr(0, name.find('.'));
  std::erase(name, '-');
  return name;
});

using TraceReplay = SimTest;

// The erase's answer changed to a refusal: the update stops there, and the replay says where.
TEST_F(TraceReplay, AChangedAnswerMakesTheReplayStopAtThatPoint) {
  std::string text = TraceText("whole-update.jsonl");
  // The first read after the erase (0034805a000601e1...) carries its echo, 01, in byte 6.
  const std::size_t erase = text.find("\"bytes\":\"0034805a000601e1");
  const std::size_t answer = text.find("\"event\":\"read\"", erase);
  const std::size_t bytes = text.find("\"bytes\":\"", answer) + 9;
  ASSERT_EQ(text.substr(bytes + 12, 2), "01");
  text.replace(bytes + 12, 2, "15");
  const std::size_t answerLine = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(answer), '\n')) + 1;

  const sim::PlayedTrace played(world, Parsed(text));
  Lines console;
  TiloUpdate::steps::UpdateVexo<VexoDevice>(console);
  EXPECT_EQ(console.lines, (std::vector<std::string>{"UPDATE IN PROGRESS...", "UPDATE ERROR"}));
  const auto verdict = played.Verdict();
  ASSERT_TRUE(verdict);
  // The next write the trace holds is the first packet's, right after the changed answer.
  const std::size_t line = std::stoul(verdict->substr(5));
  EXPECT_GT(line, answerLine);
  EXPECT_LE(line, answerLine + 2) << *verdict;
  EXPECT_NE(verdict->find("a write the host never made"), std::string::npos);
}

// Another image than the recorded one: the first packet that differs is told with its line.
TEST_F(TraceReplay, AHostThatWritesOtherwiseIsToldTheLine) {
  const std::string text = TraceText("whole-update.jsonl");
  const sim::PlayedTrace played(world, Parsed(text));
  VexoDevice device;
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  ASSERT_TRUE(device.OpenTiloHEXFile(HexCode::Lines));
  // One byte more at the region's start: the first packet is not the recorded one.
  const std::vector<std::string> patch = {":01400000AA15"};
  ASSERT_TRUE(device.OpenTiloHEXFile(patch));
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted) << "the replay answers nothing after a difference";
  device.Final();
  const auto verdict = played.Verdict();
  ASSERT_TRUE(verdict);
  const std::size_t firstPacket = text.find("\"bytes\":\"0034805a003f0a");
  const std::size_t line =
      static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(firstPacket), '\n')) + 1;
  EXPECT_EQ(verdict->rfind("line " + std::to_string(line) + ": the host wrote 0034805a003f0a", 0), 0U) << *verdict;
}

struct BadTrace {
  const char* name;
  std::string text;
  std::string problem;
};
void PrintTo(const BadTrace& b, std::ostream* os) { *os << b.name; }

const std::string kHeader = "{\"trace\":\"vexo-hid\",\"version\":1,\"program\":\"t\"}\n";
const std::string kOpen = "{\"t\":0,\"event\":\"open\",\"path\":\"p\",\"access\":\"read\",\"use\":\"transfers\",\"result\":\"ok\",\"handle\":1}\n";
const std::string kBytes = std::string(130, '0');

const BadTrace kBadTraces[] = {
    {"Empty", "", "line 1: an empty trace"},
    {"NotJson", kHeader + "{\"t\":0,\n", "line 2: not a JSON object"},
    {"AnotherFormat", "{\"trace\":\"something else\",\"version\":1}\n", "line 1: not a trace of VexoLib's HID calls"},
    {"AnotherVersion", "{\"trace\":\"vexo-hid\",\"version\":2}\n", "line 1: a trace of version 2; this reads version 1"},
    {"CutShort", kHeader + kOpen + "{\"t\":1,\"event\":\"close\",\"han", "line 3: the trace is cut short in the middle of this line"},
    {"TimeGoesBack", kHeader + "{\"t\":5,\"event\":\"device-change\"}\n{\"t\":4,\"event\":\"device-change\"}\n",
     "line 3: the time goes back"},
    {"AnswerBeforeRequest", kHeader + kOpen + "{\"t\":1,\"event\":\"read\",\"handle\":1,\"result\":\"done\",\"bytes\":\"" + kBytes + "\"}\n",
     "line 3: an answer before any request"},
    {"UnknownHandle", kHeader + "{\"t\":1,\"event\":\"write\",\"handle\":7,\"result\":\"done\",\"bytes\":\"" + kBytes + "\"}\n",
     "line 2: a transfer on a handle that no open gave"},
    {"ShortBytes", kHeader + kOpen + "{\"t\":1,\"event\":\"write\",\"handle\":1,\"result\":\"done\",\"bytes\":\"00cc\"}\n",
     "line 3: a write without its 65 bytes"},
    {"UnknownEvent", kHeader + "{\"t\":1,\"event\":\"teleport\"}\n", "line 2: an event of an unknown kind: teleport"},
};

class RefusedTrace : public ::testing::TestWithParam<BadTrace> {};

TEST_P(RefusedTrace, IsRefusedWithItsLine) {
  std::istringstream in(GetParam().text);
  const auto read = emulator::Trace::Read(in);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Traces, RefusedTrace, ::testing::ValuesIn(kBadTraces),
                         [](const auto& p) { return std::string(p.param.name); });

// What the library records of a whole update replays as the update it was.
TEST(TraceRecording, WhatTheLibraryRecordsReplays) {
  const std::string path = ::testing::TempDir() + "vexo_trace_" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".jsonl";
  {
    sim::World world;
    world.PlugVexo(std::make_shared<emulator::VexoBridge>());
    ASSERT_TRUE(StartTrace(path, "trace-test"));
    TraceNote("image", "the test image");
    Lines console;
    TiloUpdate::steps::UpdateVexo<VexoDevice>(console);
    StopTrace();
    ASSERT_EQ(console.lines.back(), "UPDATE COMPLETED");
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::remove(path.c_str());
  const emulator::Trace trace = Parsed(text.str());
  EXPECT_EQ(trace.Program(), "trace-test");
  EXPECT_EQ(trace.Exchanges().size(), 1U + 728U) << "Init's query and the run's frames";
  EXPECT_NE(text.str().find("\"event\":\"note\",\"name\":\"image\",\"value\":\"the test image\""), std::string::npos);

  sim::World world;
  const sim::PlayedTrace played(world, trace);
  Lines console;
  TiloUpdate::steps::UpdateVexo<VexoDevice>(console);
  EXPECT_EQ(console.lines.back(), "UPDATE COMPLETED");
  EXPECT_EQ(played.Verdict(), std::nullopt);
}

}  // namespace
}  // namespace VexoLib::testing
