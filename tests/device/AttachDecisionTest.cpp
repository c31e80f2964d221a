// Init's attach decision, row by row, and what each row leaves behind.
#include <functional>
#include <string>

#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

using Vexo = std::shared_ptr<emulator::VexoBridge>;

// One situation and what Init must make of it. setUp runs before Init, and a bridge is on the
// simulated bus only if setUp plugs it in.
struct Row {
  std::string name;
  std::function<void(sim::World&, const Vexo&)> setUp;
  bool result;
  std::int32_t lastError;
  std::int32_t attachedState;
  std::int32_t attachedButBroken;
  std::int32_t runMode;
  std::string firmwareVersion;
};
// The test's name in ctest's list: the case's own name.
void PrintTo(const Row& c, std::ostream* os) { *os << c.name; }

class AttachDecision : public SimTest, public ::testing::WithParamInterface<Row> {};

TEST_P(AttachDecision, FollowsTheTable) {
  const Row& row = GetParam();
  vexo->settings.version = {2, 0, 10, 7};
  row.setUp(world, vexo);
  {
    // The block destroys the device before the counts after it, so those show what destruction
    // leaves behind as well as Final.
    VexoDevice device;
    EXPECT_EQ(device.Init(kVexoDeviceId, nullptr), row.result);
    auto& d = Fields(device);
    EXPECT_EQ(d.AttachedState, row.attachedState);
    EXPECT_EQ(d.AttachedButBroken, row.attachedButBroken);
    EXPECT_EQ(d.RunMode, row.runMode);
    EXPECT_EQ(device.FirmwareVersion(), row.firmwareVersion);
    EXPECT_FALSE(device.IsDeviceAttached());  // no message loop runs here
    EXPECT_EQ(device.DeviceLastError(), row.lastError);
    EXPECT_EQ(device.DeviceLastError(), kNoError) << "reading the code clears it";
    EXPECT_EQ(world.OpenDevices(), 0) << "no device handle stays open between exchanges";
    EXPECT_TRUE(device.Final());
  }
  EXPECT_EQ(world.OpenDevices(), 0);
  EXPECT_EQ(world.OpenEvents(), 0);
  EXPECT_TRUE(world.MessageBoxes().empty());
}

// The values after setUp follow Row's order. "false, 2, 0, 1, -1" reads: Init fails, last error 2,
// not attached, attached but broken, run mode never read. A bridge that is not found is no error:
// its last error and its broken flag both stay 0.
const Row kRows[] = {
    {"NotFound", [](sim::World&, const Vexo&) {}, false, 0, 0, 0, -1, ""},
    {"NotFoundAmongOtherDevices",
     [](sim::World& w, const Vexo&) {
       w.Plug(sim::OtherHidInterface("046DC077", R"(\\?\hid#mouse)"));
       w.Plug(sim::OtherHidInterface("04D8F1C6", R"(\\?\hid#sibling)"));
     },
     false, 0, 0, 0, -1, ""},
    {"CannotOpenForWriting",
     [](sim::World& w, const Vexo& v) {
       v->transport.refuseOpenForWriting = true;
       w.PlugVexo(v);
     },
     false, 2, 0, 1, -1, ""},
    {"CannotOpenForReading",
     [](sim::World& w, const Vexo& v) {
       v->transport.refuseOpenForReading = true;
       w.PlugVexo(v);
     },
     false, 2, 0, 1, -1, ""},
    {"NoAnswer",
     [](sim::World& w, const Vexo& v) {
       // The query alone would end with its time-out code 1. Init reports 6, kUnusable, in its
       // place.
       v->settings.silent = true;
       w.PlugVexo(v);
     },
     false, 6, 0, 1, -1, ""},
    {"OtherAnswerCode",
     [](sim::World& w, const Vexo& v) {
       // For the query a foreign answer code is no error, but it leaves the run mode at -1, so
       // Init still judges the bridge unusable.
       v->settings.answerCode = 0xCD;
       w.PlugVexo(v);
     },
     false, 6, 0, 1, -1, ""},
    {"OtherRunMode",
     [](sim::World& w, const Vexo& v) {
       // This answer is read in full, so run mode and version are stored even though Init fails.
       // Attaching takes run mode 0.
       v->settings.runMode = 255;
       w.PlugVexo(v);
     },
     false, 6, 0, 1, 255, "2.0.10.7"},
    {"Attached",
     [](sim::World& w, const Vexo& v) {
       w.Plug(sim::OtherHidInterface("046DC077", R"(\\?\hid#mouse)"));
       w.PlugVexo(v);
     },
     true, 0, 1, 0, 0, "2.0.10.7"},
};

// The row's name becomes part of the test's name, so GoogleTest needs it unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AttachDecision, ::testing::ValuesIn(kRows),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace VexoLib::testing
