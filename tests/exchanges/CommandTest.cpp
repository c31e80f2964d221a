// Ping, UpdateTilo and TiloBye: their messages, their refusal before the device counts as
// attached, and their results by what their exchange gave.
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

using Report = emulator::Report;

struct Command {
  const char* name;
  bool (VexoDevice::*run)();
  std::uint8_t code, argument;
};
// The test's name in ctest's list: the case's own name.
void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

const Command kCommands[] = {
    {"Ping", &VexoDevice::Ping, 0x99, 0x00},
    {"UpdateTilo", &VexoDevice::UpdateTilo, 0x34, 0xFF},
    {"TiloBye", &VexoDevice::TiloBye, 0x35, 0xFF},
};

class Commands : public SimTest, public ::testing::WithParamInterface<Command> {
 protected:
  void SetUp() override {
    world.PlugVexo(vexo);
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
    world.Sleep(1);
  }
  bool Run() { return (device.*GetParam().run)(); }
  static Report Expected() {
    Report r{};
    std::fill(r.begin() + 1, r.end(), std::uint8_t{0xFF});
    r[1] = GetParam().code;
    r[2] = GetParam().argument;
    return r;
  }
  VexoDevice device;
};

TEST_P(Commands, RefuseWhileTheDeviceDoesNotCountAsAttached) {
  auto wr = device.WR_PACKET();
  std::fill(wr->begin(), wr->end(), std::uint8_t{0x11});
  EXPECT_FALSE(Run());
  EXPECT_EQ(*wr, std::vector<std::uint8_t>(65, 0x11)) << "wr_buffer keeps its contents";
  EXPECT_EQ(vexo->Received().size(), 1U) << "nothing was sent";
}

TEST_P(Commands, SendTheirMessageThroughTheHostsArray) {
  Fields(device).is_device_attached = true;  // as the first tick sets it
  auto mine = std::make_shared<std::vector<std::uint8_t>>(65, 0x11);
  device.WR_PACKET(mine);
  EXPECT_TRUE(Run());
  EXPECT_EQ(vexo->Received().back(), Expected());
  EXPECT_TRUE(std::equal(mine->begin(), mine->begin() + 64, Expected().begin() + 1))
      << "the host's array holds the message";
  EXPECT_EQ((*mine)[64], 0x11);
  EXPECT_EQ(Fields(device).applicationState, GetParam().code == 0x34 ? 1 : 0);
}

TEST_P(Commands, WithAShortHostArraySendTheWholeMessage) {
  Fields(device).is_device_attached = true;
  auto mine = std::make_shared<std::vector<std::uint8_t>>(3, 0x11);
  device.WR_PACKET(mine);
  EXPECT_TRUE(Run());
  EXPECT_EQ(vexo->Received().back(), Expected());
  EXPECT_EQ(*mine, (std::vector<std::uint8_t>{GetParam().code, GetParam().argument, 0xFF}))
      << "written no further than the array's end";
}

// A command reports success only for an exchange that happened: its report went out, and
// for UpdateTilo its answer came back.
TEST_P(Commands, ReportFailureWhenTheirExchangeDidNotHappen) {
  Fields(device).is_device_attached = true;
  const bool isRead = GetParam().code == 0x34;
  struct Case {
    const char* name;
    void (*fault)(emulator::VexoBridge&);
    std::uint64_t elapsedMs;  // until the command returns
  };
  const std::uint64_t wait = isRead ? 60000 : 10000;
  const Case cases[] = {
      {"the report never goes out", [](emulator::VexoBridge& v) { v.transport.writesNeverComplete = true; },
       wait},
      {"the write fails at once", [](emulator::VexoBridge& v) { v.transport.writeError = 31; }, 0},
      {"the device cannot be opened",
       [](emulator::VexoBridge& v) { v.transport.refuseOpenForWriting = true; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vexo->transport = {};
    c.fault(*vexo);
    const auto start = world.NowMs();
    EXPECT_FALSE(Run());
    EXPECT_EQ(world.NowMs() - start, c.elapsedMs);
  }
  vexo->transport = {};
  vexo->settings.silent = true;  // the report goes out, no answer comes
  EXPECT_EQ(Run(), !isRead);
}

INSTANTIATE_TEST_SUITE_P(Device, Commands, ::testing::ValuesIn(kCommands),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace VexoLib::testing
