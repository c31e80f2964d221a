// info, ping and send for each state of the bridge: what each tells, in text and JSON, and its
// exit code; and a bridge that changes between its examination and Init.
#include <functional>

#include "Codes.h"
#include "TiloUnit.h"
#include "ToolRun.h"

namespace VexoLib::testing {
namespace {

using namespace codes;
using Setup = std::function<void(sim::World&, emulator::VexoBridge&)>;

sim::World::InterfaceId PlugBridge(sim::World& w, emulator::VexoBridge& v) {
  return w.Plug(sim::VexoInterface(std::shared_ptr<emulator::VexoBridge>(&v, [](auto*) {}), "bridge"));
}

struct BridgeCase {
  std::string name;
  Setup setUp;
  int code;
  std::string result;
  std::string state;  // empty: no bridge
  std::string message;  // info's, in words
  // What the examination found, as the document's bridge tells it (no bridge: unused).
  nlohmann::json found;
};

// The bridge's fields beyond its path, IDs and state: a version and run mode only from a valid
// answer, null otherwise.
nlohmann::json Found(nlohmann::json version, nlohmann::json runMode, std::int32_t lastError,
                     std::int32_t queryError, nlohmann::json heldBy = nullptr) {
  return {{"firmwareVersion", std::move(version)},
          {"runMode", std::move(runMode)},
          {"deviceLastError", lastError},
          {"queryError", queryError},
          {"heldBy", std::move(heldBy)}};
}
void PrintTo(const BridgeCase& c, std::ostream* os) { *os << c.name; }

const BridgeCase kCases[] = {
    {"Attached", [](sim::World& w, emulator::VexoBridge& v) { PlugBridge(w, v); }, 0, "ok", "attached", "",
     Found("1.0.0.0", 0, kNoError, kNoError)},
    {"None", [](sim::World& w, emulator::VexoBridge&) {
       w.Plug(sim::OtherHidInterface("046DC077", "mouse"));
     }, 3, "no-bridge", "", "no bridge found (no HID device matches Vid_04d8&Pid_f1c5)", nullptr},
    {"OtherRunMode", [](sim::World& w, emulator::VexoBridge& v) {
       v.settings.runMode = 1;
       PlugBridge(w, v);
     }, 4, "other-run-mode", "other-run-mode",
     "the bridge at bridge is in its boot mode (mode 1), not its application mode (mode 0)",
     Found("1.0.0.0", 1, kUnusable, kNoError)},
    {"CannotOpen", [](sim::World& w, emulator::VexoBridge& v) {
       v.transport.refuseOpenForWriting = true;
       PlugBridge(w, v);
     }, 5, "cannot-open", "cannot-open",
     "the bridge at bridge cannot be opened; on Linux, check that the udev rule gives you access to it (see vexo(1))",
     Found(nullptr, nullptr, kCannotOpen, kNoError)},
    {"InUse", [](sim::World& w, emulator::VexoBridge& v) {
       w.ClaimForAnotherProcess(PlugBridge(w, v), true);
     }, 5, "in-use", "in-use", "the bridge at bridge is in use by another program",
     Found(nullptr, nullptr, kCannotOpen, kNoError)},
    {"InUseByAProgramTheSystemNames", [](sim::World& w, emulator::VexoBridge& v) {
       w.ClaimForAnotherProcess(PlugBridge(w, v), true, "TILO_ZE_update, process 4711");
     }, 5, "in-use", "in-use",
     "the bridge at bridge is in use by another program (TILO_ZE_update, process 4711)",
     Found(nullptr, nullptr, kCannotOpen, kNoError, "TILO_ZE_update, process 4711")},
    {"Silent", [](sim::World& w, emulator::VexoBridge& v) {
       v.settings.silent = true;
       PlugBridge(w, v);
     }, 6, "no-answer", "no-answer", "the bridge at bridge did not answer within 10 s",
     Found(nullptr, nullptr, kUnusable, kQueryTimedOut)},
    {"AnswersSomethingElse", [](sim::World& w, emulator::VexoBridge& v) {
       v.settings.answerCode = 0x99;
       PlugBridge(w, v);
     }, 6, "no-answer", "no-answer",
     "the bridge at bridge answered, but not with its firmware version and run mode",
     Found(nullptr, nullptr, kUnusable, kNoError)},
};

class EachBridge : public ToolTest, public ::testing::WithParamInterface<BridgeCase> {
 protected:
  void SetUp() override { GetParam().setUp(world, *vexo); }
};

// Every command that needs the bridge ends alike when it is not attached, having sent nothing
// but the examination's query.
TEST_P(EachBridge, InfoPingAndSendEndByTheBridgesState) {
  const BridgeCase& c = GetParam();
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"info"}, {"ping"}, {"send", "99"}}) {
    SCOPED_TRACE(command.front());
    const std::size_t before = vexo->Received().size();
    auto args = command;
    args.emplace_back("--json");
    const ToolRun run = Run(args);
    EXPECT_EQ(run.code, c.code);
    const nlohmann::json doc = run.Json();
    ASSERT_TRUE(doc.is_object()) << run.out;
    EXPECT_EQ(doc["command"], command.front());
    EXPECT_EQ(doc["result"], c.result);
    EXPECT_EQ(doc["exitCode"], c.code);
    if (c.state.empty()) {
      EXPECT_TRUE(doc["bridge"].is_null());
    } else {
      EXPECT_EQ(doc["bridge"]["state"], c.state);
      EXPECT_EQ(doc["bridge"]["path"], "bridge");
      // The whole object: a field renamed, added or dropped is a change to the interface.
      nlohmann::json bridge = {{"path", "bridge"},
                               {"hardwareId", "HID\\VID_04D8&PID_F1C5&REV_0100"},
                               {"port", nullptr},
                               {"serial", nullptr},
                               {"state", c.state}};
      bridge.update(c.found);
      EXPECT_EQ(doc["bridge"], bridge);
    }
    if (c.code != 0) {
      EXPECT_TRUE(doc["message"].is_string());
      const std::size_t queries = c.state == "attached" || c.state == "other-run-mode" ||
                                          c.state == "no-answer" ? 1 : 0;
      EXPECT_EQ(vexo->Received().size() - before, queries) << "only the examination's query";
    }
    EXPECT_EQ(run.err, "") << "with --json, nothing on standard error";
  }
  const ToolRun text = Run({"info"});
  EXPECT_EQ(text.code, c.code);
  EXPECT_EQ(text.err, c.message.empty() ? "" : "vexo: " + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, EachBridge, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return p.param.name; });

// The bridge changes between the examination, which found it attached, and Init: a command that
// needs it attached ends by what Init met, as it would have if the examination had met it.
struct ChangeAfterExamination {
  std::string name;
  void (*change)(emulator::VexoBridge&);
  int code;
  std::string result;
  std::string message;
};
void PrintTo(const ChangeAfterExamination& c, std::ostream* os) { *os << c.name; }

const ChangeAfterExamination kChanges[] = {
    {"NoLongerOpens", [](emulator::VexoBridge& v) { v.transport.refuseOpenForWriting = true; }, 5,
     "cannot-open", "the bridge cannot be opened"},
    {"NowInAnotherRunMode", [](emulator::VexoBridge& v) { v.settings.runMode = 1; }, 4,
     "other-run-mode", "the bridge is not in its application mode"},
    {"NowSilent", [](emulator::VexoBridge& v) { v.settings.silent = true; }, 6, "no-answer",
     "the bridge did not answer"},
};

class ChangedAfterExamination : public ToolTest,
                                public ::testing::WithParamInterface<ChangeAfterExamination> {};

TEST_P(ChangedAfterExamination, EndsByWhatInitMet) {
  const ChangeAfterExamination& c = GetParam();
  PlugBridge(world, *vexo);
  // The examination's query gets a good answer, and the change comes right behind it.
  emulator::VexoBridge& bridge = *vexo;
  const auto change = c.change;
  bool examined = false;
  vexo->settings.answerOverride = [&bridge, change, &examined](const emulator::Report& written)
      -> std::optional<std::vector<std::vector<std::uint8_t>>> {
    if (examined || written[1] != 0xCC) return std::nullopt;
    examined = true;
    change(bridge);
    //               ID    code  -     version       -     run mode
    return std::vector<std::vector<std::uint8_t>>{{0x00, 0xCC, 0x00, 1, 0, 0, 0, 0x00, 0}};
  };
  const ToolRun run = Run({"ping", "--json"});
  EXPECT_TRUE(examined);
  EXPECT_EQ(run.code, c.code) << run.out;
  const nlohmann::json doc = run.Json();
  ASSERT_TRUE(doc.is_object()) << run.out;
  EXPECT_EQ(doc["result"], c.result);
  EXPECT_EQ(doc["exitCode"], c.code);
  EXPECT_EQ(doc["message"], c.message);
  EXPECT_EQ(doc["bridge"]["state"], "attached") << "as the examination found it";
}

INSTANTIATE_TEST_SUITE_P(Commands, ChangedAfterExamination, ::testing::ValuesIn(kChanges),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace VexoLib::testing
