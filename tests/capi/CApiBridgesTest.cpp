// The bridges present and one of them opened through the C interface: their facts, which one
// is taken, why one is not, and the handle's thread.
#include <functional>
#include <ostream>
#include <thread>

#include "CApiFixture.h"
#include "SimWorld.h"

namespace VexoLib::testing {
namespace {

using CApiBridges = CApiTest;

std::shared_ptr<emulator::VexoBridge> BridgeModel(std::uint8_t runMode = 0, std::uint8_t firstVersion = 1) {
  auto model = std::make_shared<emulator::VexoBridge>();
  model->settings.runMode = runMode;
  model->settings.version = {firstVersion, 0, 0, 0};
  return model;
}

// The number at the end keeps the interfaces apart while the ids in the path stay the same;
// PathOf(9) is used below as a path where nothing is plugged.
std::string PathOf(int n) { return R"(\\?\hid#vid_04d8&pid_f1c5#)" + std::to_string(n); }

// Six interfaces go in, five of them bridges that each meet a different end when examined. The
// rows below stand in the order of plugging, so a bridge added here needs its row at the same
// place.
TEST_F(CApiBridges, EachIsListedWithWhatOpeningItWouldMeet) {
  auto attached = sim::VexoInterface(BridgeModel(0, 1), PathOf(1));
  attached.location = "1-2";
  attached.serialNumber = "VX0001";
  world.Plug(attached);
  // Plugged between two bridges, so a list that let it through would shift the rows after it as
  // well as the count.
  world.Plug(sim::OtherHidInterface("046DC52B", R"(\\?\hid#vid_046d&pid_c52b#1)"));
  world.Plug(sim::VexoInterface(BridgeModel(1, 2), PathOf(2)));
  auto refusing = BridgeModel();
  refusing->transport.refuseOpenForWriting = true;
  world.Plug(sim::VexoInterface(refusing, PathOf(3)));
  auto silent = BridgeModel();
  silent->settings.silent = true;
  world.Plug(sim::VexoInterface(silent, PathOf(4)));
  // Plug returns the interface's id, which is what the claim needs; the model itself knows nothing
  // of being claimed.
  world.ClaimForAnotherProcess(world.Plug(sim::VexoInterface(BridgeModel(), PathOf(5))), true);

  // What an examination should tell of one bridge. Where the bridge gave no version or mode, the
  // text is empty and the mode is -1, since 0 is a real run mode.
  struct Row {
    std::string path;
    std::int32_t state;
    std::string version;
    std::int32_t runMode, lastError, queryError;
  };
  // The error numbers alone do not separate the cases: rows three and five both carry last error
  // 2, and rows two and four both carry 6. The state does, and for the silent bridge the query
  // error of 1 too.
  const std::vector<Row> expected{{PathOf(1), VEXO_BRIDGE_ATTACHED, "1.0.0.0", 0, 0, 0},
                                  {PathOf(2), VEXO_BRIDGE_OTHER_RUN_MODE, "2.0.0.0", 1, 6, 0},
                                  {PathOf(3), VEXO_BRIDGE_CANNOT_OPEN, "", -1, 2, 0},
                                  {PathOf(4), VEXO_BRIDGE_NO_ANSWER, "", -1, 6, 1},
                                  {PathOf(5), VEXO_BRIDGE_IN_USE, "", -1, 2, 0}};
  // The plain enumeration runs second on purpose or not, it must still report every bridge as not
  // examined, with nothing carried over from the examined list before it.
  for (const int examine : {1, 0}) {
    SCOPED_TRACE(examine ? "examined" : "enumerated");
    vexo_bridge_list* list = nullptr;
    ASSERT_EQ(vexo_list_bridges(nullptr, examine, &list), VEXO_OK);
    std::size_t count = 0;
    ASSERT_EQ(vexo_bridge_list_count(list, &count), VEXO_OK);
    // An ASSERT, because the loop below indexes the expected rows with the list's own count.
    ASSERT_EQ(count, expected.size()) << "the other HID device is not listed";
    for (std::size_t i = 0; i < count; ++i) {
      vexo_bridge_facts facts{};
      ASSERT_EQ(vexo_bridge_list_get(list, i, &facts), VEXO_OK);
      const Row& row = expected[i];
      EXPECT_EQ(facts.path, row.path);
      // rfind with position 0 looks only at the start, so this is a prefix test: the hardware id
      // may go on after the product id.
      EXPECT_EQ(std::string(facts.hardware_id).rfind(R"(HID\VID_04D8&PID_F1C5)", 0), 0U) << facts.hardware_id;
      if (examine != 0) {
        EXPECT_EQ(facts.state, row.state) << row.path;
        EXPECT_EQ(facts.firmware_version, row.version) << row.path;
        EXPECT_EQ(facts.run_mode, row.runMode) << row.path;
        EXPECT_EQ(facts.last_error, row.lastError) << row.path;
        EXPECT_EQ(facts.query_error, row.queryError) << row.path;
      } else {
        EXPECT_EQ(facts.state, VEXO_BRIDGE_NOT_EXAMINED);
        EXPECT_STREQ(facts.firmware_version, "");
      }
    }
    vexo_bridge_facts first{};
    ASSERT_EQ(vexo_bridge_list_get(list, 0, &first), VEXO_OK);
    EXPECT_STREQ(first.location, "1-2");
    EXPECT_STREQ(first.serial_number, "VX0001");
    vexo_bridge_facts past{};
    // Entries run from 0 to count - 1, so with five bridges index 5 is the first one refused.
    EXPECT_EQ(vexo_bridge_list_get(list, count, &past), VEXO_E_INVALID_ARGUMENT);
    // Freeing takes the address of the variable and sets it to null; the second call then meets a
    // null list and is refused instead of freeing the same memory again.
    EXPECT_EQ(vexo_bridge_list_free(&list), VEXO_OK);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(vexo_bridge_list_free(&list), VEXO_E_INVALID_ARGUMENT) << "not freed twice";
  }
}

// Both bridges match the default id and differ only in version, which is how the test knows which
// one a handle belongs to.
TEST_F(CApiBridges, TheFirstThatMatchesIsOpenedOrTheOneAtItsPath) {
  world.Plug(sim::VexoInterface(BridgeModel(0, 1), PathOf(1)));
  world.Plug(sim::VexoInterface(BridgeModel(0, 2), PathOf(2)));
  const auto versionOf = [](vexo_bridge* b) {
    char text[32];
    EXPECT_EQ(vexo_bridge_firmware_version(b, text, sizeof text, nullptr), VEXO_OK);
    return std::string(text);
  };

  // With neither id nor path given, the bridge plugged first is the one taken.
  OpenFirst();
  EXPECT_EQ(versionOf(bridge), "1.0.0.0");
  // Starts at a value the call is not expected to give, so an output left unwritten would not pass
  // for mode 0.
  std::int32_t mode = -5;
  EXPECT_EQ(vexo_bridge_run_mode(bridge, &mode), VEXO_OK);
  EXPECT_EQ(mode, 0);

  // The first handle stays open meanwhile: one thread may hold two handles to two bridges.
  vexo_bridge* second = nullptr;
  ASSERT_EQ(vexo_bridge_open(VEXO_DEFAULT_ID, PathOf(2).c_str(), &second), VEXO_OK);
  EXPECT_EQ(versionOf(second), "2.0.0.0");
  EXPECT_EQ(vexo_bridge_close(&second), VEXO_OK);
  EXPECT_EQ(second, nullptr) << "the variable no longer names the handle";
  EXPECT_EQ(vexo_bridge_close(&second), VEXO_E_INVALID_ARGUMENT) << "so it cannot be closed twice";

  // The variable is null from the close above, and the four refused opens must leave it so, which
  // the last line checks.
  EXPECT_EQ(vexo_bridge_open(nullptr, PathOf(9).c_str(), &second), VEXO_E_NOT_FOUND);
  EXPECT_EQ(vexo_bridge_open("Vid_1234&Pid_5678", PathOf(2).c_str(), &second), VEXO_E_NOT_FOUND)
      << "a path is taken only while it matches the id";
  // Null and empty differ: a null id or path means the default or no preference, while an empty
  // string is refused as an argument.
  EXPECT_EQ(vexo_bridge_open("", nullptr, &second), VEXO_E_INVALID_ARGUMENT);
  EXPECT_EQ(vexo_bridge_open(nullptr, "", &second), VEXO_E_INVALID_ARGUMENT);
  EXPECT_EQ(second, nullptr);
}

// Why a bridge is not taken, one world each.
struct Refusal {
  const char* name;
  // A plain function pointer, so the lambdas given for it cannot capture; all they work on comes
  // in as arguments. Each one plugs the model itself, because one case must leave the world empty.
  void (*arrange)(sim::World& world, const std::shared_ptr<emulator::VexoBridge>& model);
  vexo_status status;
};
// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter, not its
// raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refused : public CApiTest, public ::testing::WithParamInterface<Refusal> {};

// The handle stays null after each refusal, so TearDown has nothing to close.
TEST_P(Refused, NoHandleAndTheReason) {
  GetParam().arrange(world, vexo);
  EXPECT_EQ(vexo_bridge_open(nullptr, nullptr, &bridge), GetParam().status);
  EXPECT_EQ(bridge, nullptr);
}

// The last argument turns each name into part of the test's name, so names must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    CApi, Refused,
    ::testing::Values(
        Refusal{"NoBridge", [](sim::World&, const std::shared_ptr<emulator::VexoBridge>&) {}, VEXO_E_NOT_FOUND},
        Refusal{"RefusesToOpen",
                [](sim::World& w, const std::shared_ptr<emulator::VexoBridge>& m) {
                  m->transport.refuseOpenForReading = true;
                  w.PlugVexo(m);
                },
                VEXO_E_OPEN_FAILED},
        Refusal{"AnotherRunMode",
                [](sim::World& w, const std::shared_ptr<emulator::VexoBridge>& m) {
                  // This case and the silent one end in the same status; only the bridge list
                  // tells them apart, as another run mode and as no answer.
                  m->settings.runMode = 2;
                  w.PlugVexo(m);
                },
                VEXO_E_UNUSABLE},
        Refusal{"Silent",
                [](sim::World& w, const std::shared_ptr<emulator::VexoBridge>& m) {
                  m->settings.silent = true;
                  w.PlugVexo(m);
                },
                VEXO_E_UNUSABLE},
        Refusal{"InUse",
                [](sim::World& w, const std::shared_ptr<emulator::VexoBridge>& m) {
                  w.ClaimForAnotherProcess(w.PlugVexo(m), true);
                },
                VEXO_E_IN_USE}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

TEST_F(CApiBridges, TextGoesNoFurtherThanTheCallersBuffer) {
  world.PlugVexo(vexo);
  OpenFirst();
  struct Case {
    std::size_t size;
    vexo_status status;
    std::string text;
  };
  // A short buffer gets what fits, still terminated: size 4 holds "1.0" and the zero, size 7 holds
  // "1.0.0." and the zero.
  for (const Case& c : {Case{4, VEXO_E_BUFFER_TOO_SMALL, "1.0"}, Case{7, VEXO_E_BUFFER_TOO_SMALL, "1.0.0."},
                        Case{8, VEXO_OK, "1.0.0.0"}, Case{64, VEXO_OK, "1.0.0.0"}}) {
    // Four bytes more than the call is told of, filled with a marker, so a write past the stated
    // size shows.
    std::string buffer(c.size + 4, '#');
    std::size_t needed = 0;
    EXPECT_EQ(vexo_bridge_firmware_version(bridge, buffer.data(), c.size, &needed), c.status) << c.size;
    // The size needed is the same whatever size was offered, and counts the terminator.
    EXPECT_EQ(needed, 8U);
    EXPECT_EQ(std::string(buffer.c_str()), c.text) << c.size;
    EXPECT_EQ(buffer.substr(c.size), "####") << "nothing past the size given";
  }
  std::size_t needed = 0;
  EXPECT_EQ(vexo_bridge_firmware_version(bridge, nullptr, 0, &needed), VEXO_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, 8U) << "a NULL buffer asks for the size";
  // Null is taken as a question only together with size 0; a null buffer said to hold 8 bytes is
  // an error.
  EXPECT_EQ(vexo_bridge_firmware_version(bridge, nullptr, 8, &needed), VEXO_E_INVALID_ARGUMENT);
}

// One handle lives through unplugging and replugging without a second open. Status changes reach
// the callback while the thread's loop runs, hence a RunFor after each change.
TEST_F(CApiBridges, TheHandleFollowsTheBridgeOutAndBackIn) {
  const auto id = world.PlugVexo(vexo);
  OpenFirst();
  std::vector<std::int32_t> statuses;
  // The lambda must not capture to fit the C callback type, so the vector travels through the user
  // pointer.
  ASSERT_EQ(vexo_bridge_on_status(
                bridge, [](std::int32_t status, void* user) { static_cast<std::vector<std::int32_t>*>(user)->push_back(status); },
                &statuses),
            VEXO_OK);
  RunFor(500);
  // One attachment is told twice, and both come although the callback was set after the open.
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{1, 1}));

  world.Unplug(id);
  RunFor(500);
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{1, 1, 0}));
  std::int32_t mode = 0;
  EXPECT_EQ(vexo_bridge_run_mode(bridge, &mode), VEXO_OK);
  EXPECT_EQ(mode, -1);
  std::uint8_t answer[VEXO_MESSAGE_SIZE];
  // The handle is still valid with the bridge gone, so the request fails for want of a usable
  // bridge, not as a bad argument.
  EXPECT_EQ(vexo_bridge_read_request(bridge, nullptr, 0, 1, answer, sizeof answer), VEXO_E_NOT_APPLICATION_MODE);

  world.PlugVexo(vexo);
  RunFor(500);
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{1, 1, 0, 1, 1}));
  EXPECT_EQ(vexo_bridge_run_mode(bridge, &mode), VEXO_OK);
  EXPECT_EQ(mode, 0);
}

// Seven different calls are made from a second thread while the opening thread waits in join, so
// the refusals come from the thread check and not from calls overlapping.
TEST_F(CApiBridges, AHandleServesOnlyTheThreadThatOpenedIt) {
  world.PlugVexo(vexo);
  OpenFirst();
  // Needs no lock: only the other thread writes it, and it is read after the join.
  std::vector<vexo_status> got;
  std::thread other([&] {
    std::int32_t mode = 0;
    char text[16];
    vexo_load_info info{};
    got.push_back(vexo_bridge_run_mode(bridge, &mode));
    got.push_back(vexo_bridge_firmware_version(bridge, text, sizeof text, nullptr));
    got.push_back(vexo_bridge_load_buffer(bridge, "", 0, &info));
    got.push_back(vexo_bridge_program(bridge, nullptr, nullptr));
    got.push_back(vexo_bridge_write_request(bridge, nullptr, 0, 1));
    got.push_back(vexo_bridge_on_status(bridge, nullptr, nullptr));
    // Closing clears the variable it is given, so a copy is passed; the fixture's own handle must
    // stay for the check below and for TearDown.
    vexo_bridge* copy = bridge;
    got.push_back(vexo_bridge_close(&copy));
  });
  other.join();
  EXPECT_EQ(got, std::vector<vexo_status>(7, VEXO_E_WRONG_THREAD));
  std::int32_t mode = -5;
  EXPECT_EQ(vexo_bridge_run_mode(bridge, &mode), VEXO_OK) << "still open";
}

}  // namespace
}  // namespace VexoLib::testing
