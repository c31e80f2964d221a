// vexo flash --all and --each against several emulated bridges: each unit with a run of its
// own, one that fails holding up no other, the table and the document of every unit, the log's
// lines, and bridges that arrive one after another.
#include <fstream>
#include <sstream>

#include "HexText.h"
#include "Platform.h"
#include "TiloUnit.h"
#include "ToolRun.h"
#include "vexolib/HexFileCheck.h"

namespace VexoLib::testing {
namespace {

using namespace hextest;

// A few packets, so that each run takes its pauses and little more.
std::string FewPackets() {
  return Data(0x4000, Bytes(16)) + "\n" + Data(0x9000, Bytes(8, 0x40)) + "\n" + kEndOfFile + "\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class FlashUnits : public ToolTest {
 protected:
  // Bridge k (from 1) on port 1-(k+1), serial VX000k.
  std::shared_ptr<emulator::VexoBridge> Bridge(int k) {
    auto bridge = std::make_shared<emulator::VexoBridge>();
    auto spec = sim::VexoInterface(bridge, "/dev/hidraw" + std::to_string(k));
    spec.location = "1-" + std::to_string(k + 1);
    spec.serialNumber = "VX000" + std::to_string(k);
    ids.push_back(world.Plug(spec));
    specs.push_back(spec);
    return bridge;
  }
  std::vector<std::uint8_t> Image() {
    std::istringstream text(FewPackets());
    return CheckTiloHEXFile(text).image;
  }
  std::vector<sim::World::InterfaceId> ids;
  std::vector<sim::InterfaceSpec> specs;
};

TEST_F(FlashUnits, AllAtOnceEachUnitGetsTheImageAndOneThatGoesStopsNoOther) {
  const auto a = Bridge(1);
  const auto b = Bridge(2);
  const auto c = Bridge(3);
  b->Unit().faults.vanishAfterFrames = 3;  // the update request, the erase, one packet
  const ToolRun run = Run({"flash", "--all", "--json", File("few.hex", FewPackets())});
  EXPECT_EQ(run.code, 8) << run.out;
  const nlohmann::json doc = run.Json();
  EXPECT_EQ(doc["result"], "run-failed");
  EXPECT_EQ(doc["message"], "1 of 3 units did not complete");
  ASSERT_EQ(doc["units"].size(), 3U) << run.out;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"VX0001", "completed"}, {"VX0002", "failed"}, {"VX0003", "completed"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(doc["units"][i]["serial"], expected[i].first);
    EXPECT_EQ(doc["units"][i]["port"], "1-" + std::to_string(i + 2));
    EXPECT_EQ(doc["units"][i]["outcome"], expected[i].second);
  }
  EXPECT_EQ(doc["units"][1]["run"]["cause"], "bridge-gone");
  EXPECT_EQ(a->Unit().Flash(), Image());
  EXPECT_EQ(c->Unit().Flash(), Image());
  // At once: the three runs together take about as long as one (10 s of pauses).
  EXPECT_LT(doc["units"][0]["seconds"].get<double>(), 11.0);

  // The bridge that went is no longer there: the table of the next round has the other two.
  const ToolRun text = Run({"flash", "--all", File("few.hex", FewPackets())});
  EXPECT_EQ(text.code, 0);
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 4U) << text.out;
  EXPECT_EQ(lines[1], "UNIT                          OUTCOME    TIME  CAUSE");
  EXPECT_EQ(lines[2], "VX0001 on 1-2 (/dev/hidraw1)  completed  10 s");
  EXPECT_EQ(lines[3], "VX0003 on 1-4 (/dev/hidraw3)  completed  10 s");
}

// On a terminal: a bar a unit, drawn over the last ones, and the command ends when the last
// unit has (the last redraw once held the units' list twice and never returned).
TEST_F(FlashUnits, AllOnATerminalDrawsABarAUnitAndEnds) {
  const auto a = Bridge(1);
  const auto b = Bridge(2);
  const ToolRun run = Run({"flash", "--all", "--yes", File("few.hex", FewPackets())}, "", true);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("VX0001 on 1-2 (/dev/hidraw1)  ["), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\x1b[2A"), std::string::npos) << "the bars are drawn over the last ones";
  EXPECT_EQ(a->Unit().Flash(), Image());
  EXPECT_EQ(b->Unit().Flash(), Image());
}

TEST_F(FlashUnits, SerialAndPortNarrowTheBridgesTaken) {
  const auto a = Bridge(1);
  const auto b = Bridge(2);
  const ToolRun run = Run({"flash", "--all", "--serial", "VX0002", "--json", File("few.hex", FewPackets())});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.Json()["units"].size(), 1U);
  EXPECT_TRUE(a->Received().empty());
  EXPECT_EQ(b->Unit().Flash(), Image());
  EXPECT_EQ(Run({"flash", "--all", "--port", "1-9", File("few.hex", FewPackets())}).code, 3);
}

TEST_F(FlashUnits, TheLogHasALineForEachUnitAndAttempt) {
  Bridge(1);
  Bridge(2)->settings.runMode = 1;
  const std::string log = ::testing::TempDir() + "vexo_flash_units_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".jsonl";
  std::remove(log.c_str());
  const std::string file = File("few.hex", FewPackets());
  Run({"flash", "--all", "--log", log, file});
  Run({"flash", "--serial", "VX0001", "--log", log, file});
  std::ifstream in(log);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  std::remove(log.c_str());
  ASSERT_EQ(lines.size(), 3U);
  std::sort(lines.begin(), lines.begin() + 2, [](const auto& x, const auto& y) { return x["serial"] < y["serial"]; });
  const nlohmann::json& first = lines[0];
  EXPECT_EQ(first["serial"], "VX0001");
  EXPECT_EQ(first["port"], "1-2");
  EXPECT_EQ(first["path"], "/dev/hidraw1");
  EXPECT_EQ(first["bridgeFirmware"], "1.0.0.0");
  EXPECT_EQ(first["image"]["file"], file);
  std::ifstream bytes(file, std::ios::binary);
  EXPECT_EQ(first["image"]["sha256"].get<std::string>().size(), 64U);
  EXPECT_EQ(first["outcome"], "completed");
  EXPECT_TRUE(first["cause"].is_null());
  EXPECT_NEAR(first["seconds"].get<double>(), 10.2, 0.5);
  EXPECT_TRUE(first["time"].get<std::string>().back() == 'Z');
  EXPECT_EQ(lines[1]["outcome"], "not-run");
  EXPECT_EQ(lines[1]["cause"], "other-run-mode");
  EXPECT_EQ(lines[2]["serial"], "VX0001") << "the single flash logs too";
  EXPECT_EQ(lines[2]["image"]["sha256"], first["image"]["sha256"]);
}

// A production line: bridges plugged in one after another, each flashed once as it comes.
TEST_F(FlashUnits, EachTakesBridgesAsTheyArriveOnceUnlessAgain) {
  const auto a = Bridge(1);
  auto b = std::make_shared<emulator::VexoBridge>();
  auto bSpec = sim::VexoInterface(b, "/dev/hidraw2");
  bSpec.location = "1-3";
  bSpec.serialNumber = "VX0002";
  // At 15 s the first is unplugged, at 16 s plugged back in, at 20 s the second arrives.
  platform::TimerId unplug = 0;
  platform::TimerId plug = 0;
  platform::TimerId arrive = 0;
  unplug = platform::SetThreadTimer(15000, [&] {
    platform::KillThreadTimer(unplug);
    world.Unplug(ids[0]);
  });
  plug = platform::SetThreadTimer(16000, [&] {
    platform::KillThreadTimer(plug);
    world.Plug(specs[0]);
  });
  arrive = platform::SetThreadTimer(20000, [&] {
    platform::KillThreadTimer(arrive);
    world.Plug(bSpec);
  });
  const ToolRun run = Run({"flash", "--each", "--count", "2", "--json", File("few.hex", FewPackets())});
  EXPECT_EQ(run.code, 0) << run.out;
  ASSERT_EQ(run.Json()["units"].size(), 2U) << run.out;
  EXPECT_EQ(run.Json()["units"][0]["serial"], "VX0001");
  EXPECT_EQ(run.Json()["units"][1]["serial"], "VX0002");
  EXPECT_EQ(b->Unit().Flash(), Image());
  EXPECT_EQ(a->Unit().PacketsProgrammed(), 2U) << "once";
}

TEST_F(FlashUnits, EachWithAgainFlashesAUnitPluggedBackIn) {
  const auto a = Bridge(1);
  // Out at 15 s, back in at 16 s.
  platform::TimerId unplug = 0;
  platform::TimerId plug = 0;
  unplug = platform::SetThreadTimer(15000, [&] {
    platform::KillThreadTimer(unplug);
    world.Unplug(ids[0]);
  });
  plug = platform::SetThreadTimer(16000, [&] {
    platform::KillThreadTimer(plug);
    world.Plug(specs[0]);
  });
  const ToolRun run = Run({"flash", "--each", "--again", "--count", "2", "--json", File("few.hex", FewPackets())});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.Json()["units"].size(), 2U) << run.out;
  EXPECT_EQ(a->Unit().PacketsProgrammed(), 4U) << "twice";
}

TEST_F(FlashUnits, OptionsThatDoNotGoTogether) {
  Bridge(1);
  const std::string file = File("few.hex", FewPackets());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"flash", "--all", "--each", file}, {"flash", "--count", "2", file}, {"flash", "--again", file},
           {"flash", "--all", "--path", "/dev/hidraw1", file}}) {
    EXPECT_EQ(Run(args).code, 2) << args[1];
  }
}

}  // namespace
}  // namespace VexoLib::testing
