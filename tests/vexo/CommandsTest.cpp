// list, info, ping and send against the emulated bridge: what each tells in text and JSON, with
// several bridges, a failing enumeration, a standard output that takes nothing and a trace.
// Each state of the bridge: BridgeStatesTest.cpp.
#include <algorithm>
#include <fstream>
#include <functional>

#include "Codes.h"
#include "TiloUnit.h"
#include "ToolRun.h"

namespace VexoLib::testing {
namespace {

using namespace codes;
using Setup = std::function<void(sim::World&, emulator::VexoBridge&)>;

// The tests run the whole tool through Run in a simulated world and compare its exit code, its two
// output streams and the messages the emulated bridge received. Devices are plugged, or an error
// is set, before the Run that should meet them. World and bridge last for the whole test, so
// messages from several runs add up in Received, and a later count depends on the runs before it.
class Commands : public ToolTest {};

TEST_F(Commands, ListShowsEveryMatchBesideOtherDevicesAndASecondBridge) {
  auto second = std::make_shared<emulator::VexoBridge>();
  // A mode other than 0 makes the state "other-run-mode" in JSON and "boot mode (mode 2)" in text,
  // and the version still has to be told. Its parts are not all alike, so a wrong order would
  // show.
  second->settings.runMode = 2;
  second->settings.version = {3, 1, 4, 1};
  world.Plug(sim::OtherHidInterface("046DC077", "mouse"));
  auto first = sim::VexoInterface(vexo, "first");
  // Only the first bridge gets a port and a serial number; the second covers the case without
  // them, null in JSON and "-" in text.
  first.location = "1-4.2";
  first.serialNumber = "TZ0042";
  world.Plug(first);
  // Shares 04D8 with the bridges and differs only in F1C6, so a match on the first half of the id
  // alone would list three devices.
  world.Plug(sim::OtherHidInterface("04D8F1C6", "sibling"));
  world.Plug(sim::VexoInterface(second, "second"));

  const ToolRun run = Run({"--json", "list"});
  EXPECT_EQ(run.code, 0);
  const nlohmann::json doc = run.Json();
  // Stops here if the count is wrong, because indexing a const array past its end is undefined.
  ASSERT_EQ(doc["bridges"].size(), 2U) << run.out;
  const nlohmann::json& a = doc["bridges"][0];
  const nlohmann::json& b = doc["bridges"][1];
  EXPECT_EQ(a["path"], "first");
  EXPECT_EQ(a["hardwareId"], "HID\\VID_04D8&PID_F1C5&REV_0100");
  EXPECT_EQ(a["state"], "attached");
  EXPECT_EQ(a["firmwareVersion"], "1.0.0.0");
  EXPECT_EQ(a["runMode"], 0);
  EXPECT_EQ(a["port"], "1-4.2");
  EXPECT_EQ(a["serial"], "TZ0042");
  EXPECT_TRUE(b["port"].is_null() && b["serial"].is_null()) << "the system could not tell";
  EXPECT_EQ(b["path"], "second");
  EXPECT_EQ(b["state"], "other-run-mode");
  EXPECT_EQ(b["firmwareVersion"], "3.1.4.1");
  EXPECT_EQ(b["runMode"], 2);
  EXPECT_EQ(doc["id"], "Vid_04d8&Pid_f1c5");

  const ToolRun text = Run({"list"});
  // Each column is as wide as its longest cell plus two spaces: "second" has six letters, so PORT
  // begins at the ninth character.
  EXPECT_EQ(text.out,
            "PATH    PORT   SERIAL  STATE\n"
            "first   1-4.2  TZ0042  attached, firmware 1.0.0.0, application mode\n"
            "second  -      -       boot mode (mode 2), firmware 3.1.4.1\n");

  // The letter case differs from the plugged id, and the match must not mind. The device is listed
  // even though it cannot be opened.
  const ToolRun other = Run({"list", "--id", "vid_04d8&PID_F1C6", "--json"});
  ASSERT_EQ(other.Json()["bridges"].size(), 1U);
  EXPECT_EQ(other.Json()["bridges"][0]["state"], "cannot-open") << "a device the system holds";
  // An empty list is not a success: it ends with 3, the code for no matching bridge.
  EXPECT_EQ(Run({"list", "--id", "Vid_ffff"}).code, 3);
}

TEST_F(Commands, SendPrintsTheAnswerToItsMessage) {
  world.PlugVexo(vexo);
  const ToolRun run = Run({"send", "99 01", "02", "--json"});
  EXPECT_EQ(run.code, 0) << run.out;
  const nlohmann::json doc = run.Json();
  // The two arguments are joined and their spaces dropped, giving 6 digits; 122 zeros fill them up
  // to 128, which is 64 bytes.
  const std::string sent = "990102" + std::string(122, '0');
  EXPECT_EQ(doc["sent"], sent);
  EXPECT_FALSE(doc.contains("message")) << "the key of an error's sentence";
  EXPECT_EQ(doc["answer"], sent) << "the emulated bridge echoes what it passes on";
  EXPECT_EQ(doc["outcome"], "answered");
  ASSERT_EQ(vexo->Received().size(), 3U) << "the examination, Init, the message";
  // Index 0 is the report's leading byte, so byte n of the message, counted from 0, is at n + 1:
  // 99 at 1, 01 at 2 and 02 at 3.
  EXPECT_EQ(vexo->Received().back()[1], 0x99);
  EXPECT_EQ(vexo->Received().back()[3], 0x02);

  const ToolRun text = Run({"send", "cc"});
  // CC is no plain echo: the third byte comes back as 01, where zero was sent as filling.
  EXPECT_NE(text.out.find("answer:\n  00: cc 00 01 00 00 00 00 00 00"), std::string::npos) << text.out;
}

TEST_F(Commands, SendRefusesAMessageItCannotRead) {
  world.PlugVexo(vexo);
  // In turn: an odd number of digits, letters that are no hex digits, a prefix that is not
  // accepted, and 130 digits, which make 65 bytes, one more than fits.
  for (const std::string& bad : std::vector<std::string>{"9", "zz", "0x9", std::string(130, 'a')}) {
    const ToolRun run = Run({"send", bad});
    EXPECT_EQ(run.code, 2) << bad;
    EXPECT_NE(run.err.find("HEXBYTES"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Run({"send", std::string(128, 'a')}).code, 0) << "64 bytes fit";
  // The three are the examination, Init and the message of the one good run. A refused message
  // must stop before the bridge is opened, or its examination would be counted here.
  EXPECT_TRUE(vexo->Received().size() == 3U) << "nothing went out for the refused ones";
}

TEST_F(Commands, SendWithoutAnAnswer) {
  world.PlugVexo(vexo);
  // Answers the examination and Init, then nothing.
  vexo->settings.answerOverride = [](const emulator::Report& written)
      -> std::optional<std::vector<std::vector<std::uint8_t>>> {
    // nullopt leaves the reply to the emulator, while the empty list below means that no report
    // comes back. Without this exception the run would fail before it got to the message under
    // test.
    if (written[1] == 0xCC) return std::nullopt;
    return std::vector<std::vector<std::uint8_t>>{};
  };
  const ToolRun run = Run({"--json", "send", "42"});
  EXPECT_EQ(run.code, 6);
  EXPECT_EQ(run.Json()["outcome"], "no-answer");
  EXPECT_TRUE(run.Json()["answer"].is_null());
}

TEST_F(Commands, PingWaitsForTheTimerToSeeTheBridge) {
  world.PlugVexo(vexo);
  const ToolRun run = Run({"ping"});
  EXPECT_EQ(run.code, 0) << run.err;
  // The expected path comes from a fresh description of the same bridge, so it relies on PlugVexo
  // using the default path.
  EXPECT_EQ(run.out, "ping: the bridge at " + sim::VexoInterface(vexo).devicePath + " took it\n");
  EXPECT_EQ(vexo->Received().back()[1], 0x99);
}

TEST_F(Commands, AnEnumerationThatFailsIsAnError) {
  // The exception's text must come through unchanged as the message, with exit code 1 and not the
  // 3 of an empty list.
  world.SetEnumerationError(std::make_exception_ptr(platform::BindingError("no SetupAPI")));
  const ToolRun run = Run({"list", "--json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.Json()["result"], "error");
  EXPECT_EQ(run.Json()["message"], "no SetupAPI");
}

// Two bridges of one kind: a command that acts on one bridge does not take the first the system
// lists. It names the candidates and touches neither until --path chooses one.
TEST_F(Commands, WithTwoBridgesEachCommandAsksForAChoiceAndTouchesNothing) {
  auto first = sim::VexoInterface(vexo, "first");
  first.location = "1-2";
  first.serialNumber = "A1";
  world.Plug(first);
  auto second = std::make_shared<emulator::VexoBridge>();
  auto secondSpec = sim::VexoInterface(second, "second");
  secondSpec.location = "1-3";
  secondSpec.serialNumber = "B2";
  world.Plug(secondSpec);
  // A valid image of one byte, 01 at 0x4000: 01 + 40 + 00 + 00 + 01 is 42, and BE brings the sum
  // to 100. The flash case thus gets past the file check and ends at the choice of bridge.
  const std::string file = File("one.hex", ":0140000001BE\n:00000001FF\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info"}, {"ping"}, {"send", "cc"}, {"flash", "--yes", file}}) {
    std::vector<std::string> json = args;
    json.push_back("--json");
    const ToolRun run = Run(json);
    EXPECT_EQ(run.code, 10) << args[0];
    EXPECT_EQ(run.Json()["result"], "several-bridges") << args[0];
    // The whole array is compared, so the order counts too: the bridges come as they were plugged.
    EXPECT_EQ(run.Json()["candidates"],
              nlohmann::json::parse(R"([{"path": "first", "hardwareId": "HID\\VID_04D8&PID_F1C5&REV_0100",
                                         "port": "1-2", "serial": "A1"},
                                        {"path": "second", "hardwareId": "HID\\VID_04D8&PID_F1C5&REV_0100",
                                         "port": "1-3", "serial": "B2"}])"))
        << args[0];
    const ToolRun text = Run(args);
    EXPECT_EQ(text.err, "vexo: 2 bridges match Vid_04d8&Pid_f1c5; choose one with --path: first, second\n")
        << args[0];
  }
  const ToolRun monitor = Run({"monitor"});
  EXPECT_EQ(monitor.code, 10);
  // Covers all the runs above, in JSON and in text, and monitor as well: the candidates are
  // described without a message to either bridge.
  EXPECT_TRUE(vexo->Received().empty() && second->Received().empty()) << "neither bridge was asked anything";

  // --path, --serial and --port choose; what names no matching bridge is no bridge.
  for (const std::vector<std::string>& choice :
       std::vector<std::vector<std::string>>{{"--path", "second"}, {"--serial", "B2"}, {"--port", "1-3"},
                                             {"--port", "1-3", "--serial", "B2"}}) {
    std::vector<std::string> args = {"info", "--json"};
    // The choice follows the command here and comes before it in the flash run below; both places
    // must work.
    args.insert(args.end(), choice.begin(), choice.end());
    const ToolRun info = Run(args);
    EXPECT_EQ(info.code, 0) << choice[0];
    EXPECT_EQ(info.Json()["bridge"]["path"], "second") << choice[0];
  }
  EXPECT_EQ(Run({"--serial", "B2", "flash", "--yes", file}).code, 0);
  // One data record of one byte makes one packet. The info runs before it program nothing, so the
  // count belongs to this flash alone.
  EXPECT_EQ(second->Unit().PacketsProgrammed(), 1U);
  EXPECT_TRUE(vexo->Received().empty()) << "the first bridge was never touched";
  const ToolRun elsewhere = Run({"ping", "--path", "mouse"});
  EXPECT_EQ(elsewhere.code, 3);
  EXPECT_EQ(elsewhere.err, "vexo: no bridge that matches Vid_04d8&Pid_f1c5 is at mouse (bridges: first, second)\n");
  // A1 is the first bridge and 1-3 is the port of the second. Options given together must all hold
  // for one bridge, so none is left.
  const ToolRun contradiction = Run({"ping", "--serial", "A1", "--port", "1-3"});
  EXPECT_EQ(contradiction.code, 3);
  EXPECT_EQ(contradiction.err,
            "vexo: no bridge that matches Vid_04d8&Pid_f1c5 is with serial A1 on port 1-3 (bridges: first, "
            "second)\n");
}

// A result that never reached standard output is no success, however the command went.
TEST_F(Commands, AStandardOutputThatTakesNothingIsAnError) {
  world.PlugVexo(vexo);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"list"}, {"info", "--json"}}) {
    const ToolRun run = Run(args, "", false, /*outputFails=*/true);
    EXPECT_EQ(run.code, 1) << args[0];
    // rfind takes the last "vexo: ", so other lines may come before, but the failed write must be
    // the last thing said. It goes to standard error even with --json.
    EXPECT_EQ(run.err.substr(run.err.rfind("vexo: ")), "vexo: cannot write to standard output: disk full\n")
        << args[0];
  }
}

// --trace records what the command says to the bridge; a trace that cannot be written is said,
// and the command goes on.
TEST_F(Commands, TraceRecordsTheExchangesAndNeverFailsTheCommand) {
  world.PlugVexo(vexo);
  const std::string path = File("trace.jsonl", "");
  EXPECT_EQ(Run({"info", "--trace", path}).code, 0);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 4U);
  // rfind with position 0 looks only at the start, so this is a test for a prefix.
  EXPECT_EQ(lines[0].rfind("{\"trace\":\"vexo-hid\",\"version\":1,\"program\":\"vexo info\"", 0), 0U) << lines[0];
  EXPECT_NE(lines[1].find("\"event\":\"enumerate\""), std::string::npos);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    // Both parts must be on one line. The bytes are lower-case hex without gaps: 00 is the
    // report's leading byte and cc the query.
    return l.find("\"event\":\"write\"") != std::string::npos && l.find("\"bytes\":\"00cc") != std::string::npos;
  })) << "the target query";

  // The folder does not exist, so the trace file cannot be created.
  const ToolRun unwritable = Run({"info", "--trace", ::testing::TempDir() + "no/such/folder/trace.jsonl"});
  EXPECT_EQ(unwritable.code, 0);
  EXPECT_NE(unwritable.err.find("vexo: cannot write the trace"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace VexoLib::testing
