// Programming the unit through the C interface: the blocking call with its progress, the
// non-blocking one with its end, runs that fail, and the calls that come in the wrong order.
#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "CApiFixture.h"

namespace VexoLib::testing {
namespace {

// What the host's callbacks saw, in order.
struct Seen {
  // Copies of what the callback was shown, so they can be examined after the run.
  std::vector<vexo_progress> progress;
  std::vector<vexo_status> ends;
  std::vector<std::pair<std::int32_t, std::int32_t>> notifications;

  static void OnProgress(const vexo_progress* p, void* user) { static_cast<Seen*>(user)->progress.push_back(*p); }
  // The posted quit is what ends vexo_run_message_loop in the tests that start a run without
  // blocking; without it the loop would go on after the run.
  static void OnEnd(vexo_status outcome, void* user) {
    static_cast<Seen*>(user)->ends.push_back(outcome);
    vexo_post_quit(0);
  }
  static void OnNotification(std::int32_t source, std::int32_t code, void* user) {
    static_cast<Seen*>(user)->notifications.emplace_back(source, code);
  }

  // Drops only neighbouring repeats. A phase returned to later would appear again, so equality
  // with kEveryPhase proves both the order and that no phase comes back.
  [[nodiscard]] std::vector<std::int32_t> Phases() const {
    std::vector<std::int32_t> phases;
    for (const auto& p : progress) {
      if (phases.empty() || phases.back() != p.phase) phases.push_back(p.phase);
    }
    return phases;
  }
  // Equal neighbours pass: 0, 0, 40 is fine and 40, 39 is not. An empty record passes as well, so
  // a test that needs progress must check for it separately.
  [[nodiscard]] bool PercentNeverFalls() const {
    return std::is_sorted(progress.begin(), progress.end(),
                          [](const vexo_progress& a, const vexo_progress& b) { return a.percent < b.percent; });
  }
};

const std::vector<std::int32_t> kEveryPhase{VEXO_PHASE_UPDATE_REQUEST, VEXO_PHASE_ERASE, VEXO_PHASE_ERASE_PAUSE,
                                            VEXO_PHASE_PROGRAMMING, VEXO_PHASE_CLOSING};

class CApiProgramming : public CApiTest {
 protected:
  // The interface's id is kept so that a test can let another process claim the bridge after it
  // was opened.
  void SetUp() override {
    id = world.PlugVexo(vexo);
    OpenFirst();
  }
  // Uses EXPECT because GoogleTest's ASSERT macros work only in functions that return void. If the
  // call fails, the caller gets the zeroed report.
  vexo_programming_report Report() {
    vexo_programming_report report{};
    EXPECT_EQ(vexo_bridge_programming_report(bridge, &report), VEXO_OK);
    return report;
  }

  sim::World::InterfaceId id = 0;
  Seen seen;
};

// Follows one good run from three sides: the progress shown to the host, the report afterwards,
// and the unit's flash, which must hold the three records and 0xFF elsewhere.
TEST_F(CApiProgramming, ABlockingRunShowsItsProgressAndCompletes) {
  ASSERT_EQ(LoadText(FewPackets()), VEXO_OK);
  ASSERT_EQ(vexo_bridge_on_notification(bridge, &Seen::OnNotification, &seen), VEXO_OK);
  EXPECT_EQ(vexo_bridge_program(bridge, &Seen::OnProgress, &seen), VEXO_OK);

  ASSERT_FALSE(seen.progress.empty());
  EXPECT_EQ(seen.Phases(), kEveryPhase) << "each phase once, in order";
  EXPECT_TRUE(seen.PercentNeverFalls());
  EXPECT_EQ(seen.progress.front().percent, 0);
  EXPECT_EQ(seen.progress.back().percent, 100);
  EXPECT_EQ(seen.progress.back().packets_answered, 3U);
  EXPECT_EQ(seen.progress.back().packets_in_image, 3U);
  EXPECT_EQ(vexo->Unit().Flash(), FewPacketsFlash());
  const auto report = Report();
  EXPECT_EQ(report.step, VEXO_STEP_NONE);
  EXPECT_EQ(report.cause, VEXO_CAUSE_NONE);
  EXPECT_EQ(report.packets_answered, 3U);
  // The pair is built from std::int32_t values to have the same type as the recorded ones.
  EXPECT_EQ(seen.notifications.back(), std::make_pair(std::int32_t{3}, std::int32_t{1}))
      << "the notifications as the device object raises them, its end last";

  // Both variables start at values the poll must change, so an output left unwritten would fail. A
  // blocking run can be polled after its end just like a started one.
  int ended = 0;
  vexo_status outcome = VEXO_E_INTERNAL;
  EXPECT_EQ(vexo_bridge_program_poll(bridge, &ended, &outcome), VEXO_OK);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(outcome, VEXO_OK);
}

TEST_F(CApiProgramming, ARunStartedWithoutBlockingEndsThroughItsCallbackAndThePoll) {
  // Starts at 1 so that the 0 expected while the run is going must have been written by the poll.
  int ended = 1;
  vexo_status outcome = VEXO_E_INTERNAL;
  EXPECT_EQ(vexo_bridge_program_poll(bridge, &ended, &outcome), VEXO_E_NO_RUN);
  ASSERT_EQ(LoadText(FewPackets()), VEXO_OK);
  // The call returns with the run still to do; it moves on while this thread runs its loop, so the
  // checks before the loop see it unfinished.
  ASSERT_EQ(vexo_bridge_program_start(bridge, &Seen::OnProgress, &Seen::OnEnd, &seen), VEXO_OK);
  EXPECT_EQ(vexo_bridge_program_poll(bridge, &ended, &outcome), VEXO_OK);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(outcome, VEXO_E_INTERNAL) << "untouched while it runs";

  // The refused second start and the refused load must not disturb the first run, which the single
  // end and the flash check below confirm.
  EXPECT_EQ(vexo_bridge_program_start(bridge, nullptr, nullptr, nullptr), VEXO_E_BUSY);
  EXPECT_EQ(LoadText(FewPackets()), VEXO_E_BUSY) << "the run reads the image as it goes";
  ASSERT_EQ(vexo_run_message_loop(nullptr), VEXO_OK);  // until the end callback quits it

  EXPECT_EQ(seen.ends, std::vector<vexo_status>{VEXO_OK});
  EXPECT_EQ(seen.Phases(), kEveryPhase);
  EXPECT_EQ(seen.progress.back().percent, 100);
  EXPECT_EQ(vexo_bridge_program_poll(bridge, &ended, &outcome), VEXO_OK);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(outcome, VEXO_OK);
  EXPECT_EQ(vexo->Unit().Flash(), FewPacketsFlash());
}

// A fault with the step and cause the report must name. The arrangement gets the world and the
// interface id besides the model, since a claim by another process is made in the world.
struct Failure {
  const char* name;
  void (*arrange)(sim::World& world, sim::World::InterfaceId id, emulator::VexoBridge& model);
  std::int32_t step;
  std::int32_t cause;
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class FailedRun : public CApiProgramming, public ::testing::WithParamInterface<Failure> {};

// The fault is set after the open and the load, so only the run meets it. It is not taken away
// between the two passes, so the second run must fail in the same way as the first.
TEST_P(FailedRun, IsToldWithWhereAndWhy) {
  ASSERT_EQ(LoadText(FewPackets()), VEXO_OK);
  GetParam().arrange(world, id, *vexo);
  for (const bool blocking : {true, false}) {
    SCOPED_TRACE(blocking ? "blocking" : "started");
    // Cleared for each pass; otherwise the end and progress recorded in one would be counted in
    // the next.
    seen = {};
    if (blocking) {
      EXPECT_EQ(vexo_bridge_program(bridge, &Seen::OnProgress, &seen), VEXO_E_RUN_FAILED);
    } else {
      ASSERT_EQ(vexo_bridge_program_start(bridge, &Seen::OnProgress, &Seen::OnEnd, &seen), VEXO_OK);
      ASSERT_EQ(vexo_run_message_loop(nullptr), VEXO_OK);
      EXPECT_EQ(seen.ends, std::vector<vexo_status>{VEXO_E_RUN_FAILED});
    }
    const auto report = Report();
    EXPECT_EQ(report.step, GetParam().step);
    EXPECT_EQ(report.cause, GetParam().cause);
    // A run may fail before it shows any progress, so an empty record is accepted; what was shown
    // must stop short of 100.
    EXPECT_TRUE(seen.progress.empty() || seen.progress.back().percent < 100);
    if (GetParam().cause == VEXO_CAUSE_GONE) break;  // no second run without the bridge
  }
}

// The cases end at different points: while packets are being programmed, during the erase, and,
// with the bridge claimed, before any step, hence VEXO_STEP_NONE together with a cause.
INSTANTIATE_TEST_SUITE_P(
    CApi, FailedRun,
    ::testing::Values(
        Failure{"UnitVanishes",
                [](sim::World&, sim::World::InterfaceId, emulator::VexoBridge& m) { m.Unit().faults.vanishAfterFrames = 4; },
                VEXO_STEP_PROGRAM_PACKET, VEXO_CAUSE_GONE},
        Failure{"WrongEcho",
                [](sim::World&, sim::World::InterfaceId, emulator::VexoBridge& m) {
                  m.settings.answerOverride = [](const emulator::Report& written)
                      -> std::optional<std::vector<std::vector<std::uint8_t>>> {
                    // Returning nullopt leaves the report to the model's usual answer, so the run
                    // gets as far as the erase; only the report matching both bytes gets the
                    // made-up one.
                    if (written[1] != 0x34 || written[6] != 0x01) return std::nullopt;
                    return std::vector<std::vector<std::uint8_t>>{{0x00, 0x34, 0x80, 0x5A, 0x00, 0x06, 0x15}};
                  };
                },
                VEXO_STEP_ERASE, VEXO_CAUSE_WRONG_ANSWER},
        Failure{"BridgeTakenByAnotherProgram",
                [](sim::World& w, sim::World::InterfaceId id, emulator::VexoBridge&) { w.ClaimForAnotherProcess(id, true); },
                VEXO_STEP_NONE, VEXO_CAUSE_IN_USE}),
    [](const ::testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

// A callback that tries what a callback must not, and what it may.
struct Meddler {
  vexo_bridge* bridge = nullptr;
  std::vector<vexo_status> got;
  static void OnProgress(const vexo_progress* /*progress*/, void* user) {
    auto& m = *static_cast<Meddler*>(user);
    // Progress comes many times in a run; the calls and the quit are to happen once, at the first.
    if (!m.got.empty()) return;
    m.got.push_back(vexo_bridge_program(m.bridge, nullptr, nullptr));
    // A copy, as in the thread test, so that a close that went through could not clear the handle
    // kept in the struct.
    vexo_bridge* copy = m.bridge;
    m.got.push_back(vexo_bridge_close(&copy));
    std::int32_t mode = 0;
    m.got.push_back(vexo_bridge_run_mode(m.bridge, &mode));
    vexo_post_quit(7);  // meant for a loop outside the run
  }
};

// Starting a run and closing the handle are refused inside a callback, while asking for the run
// mode is allowed. The outer run must still complete.
TEST_F(CApiProgramming, InsideACallbackTheRunAndTheHandleStay) {
  ASSERT_EQ(LoadText(FewPackets()), VEXO_OK);
  Meddler meddler{bridge, {}};
  EXPECT_EQ(vexo_bridge_program(bridge, &Meddler::OnProgress, &meddler), VEXO_OK);
  EXPECT_EQ(meddler.got, (std::vector<vexo_status>{VEXO_E_IN_CALLBACK, VEXO_E_IN_CALLBACK, VEXO_OK}));
  // The blocking run has to pump messages itself and so meets the quit of 7. This loop returning
  // with code 7 shows that the run neither stopped for it nor swallowed it.
  int code = 0;
  EXPECT_EQ(vexo_run_message_loop(&code), VEXO_OK) << "the quit posted during the run is posted again";
  EXPECT_EQ(code, 7);
}

TEST_F(CApiProgramming, TheRunsDiagnosticLinesGoToTheSinkFromItsOwnThread) {
  // Lines are delivered on another thread than the test's, so the callback and the checks take the
  // same mutex.
  struct Sink {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::int32_t> kinds;
    std::thread::id thread;
  } sink;
  ASSERT_EQ(vexo_bridge_set_text_sink(
                bridge,
                [](std::int32_t kind, const char* text, std::size_t length, void* user) {
                  auto& s = *static_cast<Sink*>(user);
                  const std::lock_guard lock(s.mutex);
                  // Built from pointer and length, so the copy does not rely on a terminator and
                  // outlives the call.
                  s.lines.emplace_back(text, length);
                  s.kinds.push_back(kind);
                  s.thread = std::this_thread::get_id();
                },
                &sink),
            VEXO_OK);
  ASSERT_EQ(LoadText(FewPackets()), VEXO_OK);
  EXPECT_EQ(vexo_bridge_program(bridge, nullptr, nullptr), VEXO_OK);
  const std::lock_guard lock(sink.mutex);
  ASSERT_FALSE(sink.lines.empty());
  EXPECT_EQ(sink.lines.front(), "\nUPDATE STARTED\n");
  EXPECT_EQ(sink.lines.back(), "\nUPDATE COMPLETED\n");
  // Counting the diagnostic kind and comparing with the total shows that no other kind came.
  EXPECT_EQ(std::count(sink.kinds.begin(), sink.kinds.end(), VEXO_TEXT_DIAGNOSTIC),
            static_cast<std::ptrdiff_t>(sink.kinds.size()));
  EXPECT_NE(sink.thread, std::this_thread::get_id());
  EXPECT_TRUE(world.DebugOutput().empty()) << "instead of the debugger channel";

  // A null callback sends the lines back to the debugger channel, which was empty until now. The
  // second run needs no new load: the image stays after a run.
  ASSERT_EQ(vexo_bridge_set_text_sink(bridge, nullptr, nullptr), VEXO_OK);
  EXPECT_EQ(vexo_bridge_program(bridge, nullptr, nullptr), VEXO_OK);
  EXPECT_FALSE(world.DebugOutput().empty()) << "given back";
}

}  // namespace
}  // namespace VexoLib::testing
