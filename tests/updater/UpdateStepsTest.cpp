// UpdateVexo down every path of its table, with a device that records what it was asked and
// gives scripted answers: the lines written, the result, and Final on every way out once the
// device object exists.
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "flow/UpdateSteps.h"

namespace TiloUpdate {
namespace {

// Each call becomes one entry, and notices share the list under a prefix, so that a test checks
// their order among the lines as well as their text.
class LineConsole final : public Console {
 public:
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  void Write(std::string_view text) override { lines.emplace_back(text); }
  void WriteNotice(std::string_view text) override { lines.push_back("notice: " + std::string(text)); }
  std::optional<char> ReadKeyWithEcho() override { return std::nullopt; }
  std::optional<char> ReadKeyWithoutEcho() override { return std::nullopt; }
  [[nodiscard]] bool InputEnded() const override { return true; }
  std::vector<std::string> lines;
};

// What the next device object answers; where it throws: the step's name.
struct Script {
  // The defaults describe a run that succeeds. The table fills the fields by position, so their
  // order matters: {false, true, 0, "", true} is a failed Init with the bridge in use.
  bool init = true;
  bool load = true;
  int program = 0;
  std::string throwIn;  // "construct", "Init", "OpenTiloHEXFile", "TiloProgram"
  bool inUse = false;
};
// UpdateVexo creates the device itself from its template argument, so a test has no object to set
// up or ask; the script and the record of calls are global for that reason.
Script gScript;
std::vector<std::string> gCalls;

class RecordingDevice {
 public:
  RecordingDevice() { Step("construct"); }
  bool Init(const std::string& id, void* parent) {
    Step("Init");
    EXPECT_EQ(id, "Vid_04d8&Pid_f1c5");
    EXPECT_EQ(parent, nullptr);
    return gScript.init;
  }
  bool OpenTiloHEXFile(std::span<const std::string> code) {
    Step("OpenTiloHEXFile");
    EXPECT_EQ(code.size(), 2378U);
    return gScript.load;
  }
  int TiloProgram(bool blocking) {
    Step("TiloProgram");
    EXPECT_TRUE(blocking);
    return gScript.program;
  }
  bool Final() {
    Step("Final");
    return true;
  }
  // Answers without recording a step, so the expected call lists do not show whether or when it
  // was asked.
  [[nodiscard]] bool IsDeviceInUse() const { return gScript.inUse; }

 private:
  static void Step(const std::string& name) {
    // Recorded before the throw, so a step that fails still appears in the calls: InitThrows
    // expects "Init" and then "Final".
    gCalls.push_back(name);
    if (gScript.throwIn == name) throw std::runtime_error("broke in " + name);
  }
};

struct Path {
  const char* name;
  Script script;
  std::vector<std::string> lines;
  int result;
  std::vector<std::string> calls;
};
// The test's name in ctest's list: the case's own name.
void PrintTo(const Path& c, std::ostream* os) { *os << c.name; }

class UpdateVexoPath : public ::testing::TestWithParam<Path> {};

TEST_P(UpdateVexoPath, WritesItsLinesReturnsItsCodeAndCallsFinal) {
  const Path& p = GetParam();
  // Both globals outlive a test, so each case sets them anew before the device is constructed;
  // otherwise calls from the case before would be compared too.
  gScript = p.script;
  gCalls.clear();
  LineConsole console;
  EXPECT_EQ(steps::UpdateVexo<RecordingDevice>(console), p.result);
  EXPECT_EQ(console.lines, p.lines);
  EXPECT_EQ(gCalls, p.calls);
}

// Must stay above kPaths, which copies it while being initialised: objects in one source file are
// initialised in the order of their definitions.
const std::vector<std::string> kAll = {"construct", "Init", "OpenTiloHEXFile", "TiloProgram", "Final"};
// The results are 0 for completed, 1 for not found, -2 for a load or run that fails, and -1 for an
// exception. TiloProgram's -1 and 1 both end as -2. A throw from Final changes neither the lines
// nor the 0 already earned, and a throw from the constructor leaves no object to call Final on.
const Path kPaths[] = {
    {"NotFound", {false, true, 0, ""}, {"DEVICE NOT FOUND"}, 1, {"construct", "Init", "Final"}},
    {"InUse", {false, true, 0, "", true},
     {"DEVICE NOT FOUND", "notice: the bridge is in use by another program"}, 1,
     {"construct", "Init", "Final"}},
    {"Completed", {true, true, 0, ""}, {"UPDATE IN PROGRESS...", "UPDATE COMPLETED"}, 0, kAll},
    {"ProgrammingFailed", {true, true, -1, ""}, {"UPDATE IN PROGRESS...", "UPDATE ERROR"}, -2, kAll},
    // Another program's run took the bridge between this Init and this run.
    {"TakenBeforeTheRun", {true, true, -1, "", true},
     {"UPDATE IN PROGRESS...", "UPDATE ERROR", "notice: the bridge is in use by another program"}, -2,
     kAll},
    {"Refused", {true, true, 1, ""}, {"UPDATE IN PROGRESS...", "UPDATE ERROR"}, -2, kAll},
    {"ImageDoesNotLoad", {true, false, 0, ""}, {"UPDATE IN PROGRESS...", "UPDATE ERROR"}, -2,
     {"construct", "Init", "OpenTiloHEXFile", "Final"}},
    {"ConstructionThrows", {true, true, 0, "construct"}, {"ERROR (broke in construct)"}, -1,
     {"construct"}},
    {"InitThrows", {true, true, 0, "Init"}, {"ERROR (broke in Init)"}, -1, {"construct", "Init", "Final"}},
    {"ProgrammingThrows", {true, true, 0, "TiloProgram"},
     {"UPDATE IN PROGRESS...", "ERROR (broke in TiloProgram)"}, -1, kAll},
    {"FinalThrows", {true, true, 0, "Final"}, {"UPDATE IN PROGRESS...", "UPDATE COMPLETED"}, 0, kAll},
};
INSTANTIATE_TEST_SUITE_P(Table, UpdateVexoPath, ::testing::ValuesIn(kPaths),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace TiloUpdate
