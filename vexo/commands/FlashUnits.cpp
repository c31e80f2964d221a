// vexo flash --all FILE and --each FILE: several units, each with a device object and a run of
// its own on a thread of its own, whose own message loop carries its run's events, so that a
// unit that fails, vanishes or never answers holds up no other. --all takes the bridges there
// are; --each waits for bridges to arrive (device-change messages on a window of the main
// thread) and takes each new one once. Interruptions are held while any run is under way, as
// for one unit; at the end a table tells each unit's outcome.
#include <vexolib/DeviceMessageListener.h>
#include <vexolib/MessageLoop.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "Choice.h"
#include "Commands.h"
#include "commands/BridgeFacts.h"
#include "flash/RunFailure.h"
#include "flash/RunProgress.h"
#include "flash/RunSchedule.h"
#include "flash/UnitRun.h"
#include "flash/UnitsDisplay.h"
#include "flash/UnitsSummary.h"
#include "output/ProgressText.h"
#include "process/UninterruptibleSection.h"

namespace Vexo {

namespace {

constexpr std::uint32_t kUnitEnded = VexoLib::kWmApp + 1;
constexpr std::uint32_t kStop = VexoLib::kWmApp + 2;
constexpr std::uint32_t kRedrawMs = 250;

struct Unit {
  VexoLib::BridgeInfo bridge;  // as found
  std::unique_ptr<RunProgress> progress;
  std::unique_ptr<VexoLib::LoopThread> thread;
  UnitOutcome outcome;  // once `ended`
  std::atomic<bool> ended{false};
  std::atomic<int> toldTenth{-1};  // the last tenth of the per-cent a plain line told
};

class Bench {
 public:
  Bench(const Invocation& inv, ToolIo& io, Report& report, const ImageFile& file, FlashLog* log,
        std::unique_ptr<CtrlCWatch> beforeRun)
      : inv_(inv), io_(io), report_(report), file_(file), log_(log),
        watch_(std::move(beforeRun)), display_(inv, io) {}

  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  ~Bench() {
    for (auto& unit : units_) unit->thread.reset();
  }

  int All() {
    std::vector<VexoLib::BridgeInfo> found = Named(MatchingBridges(inv_));
    if (found.empty()) {
      return End(Result::NoBridge, "no bridge found (no HID device matches " + inv_.id + ")");
    }
    if (io_.inIsTerminal && !inv_.yes && !Confirmed(found)) {
      return End(Result::Declined, "not confirmed; nothing was sent");
    }
    VexoLib::MessageWindow window([this](VexoLib::WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
      if (msg == kUnitEnded) UnitEnded();
      return std::intptr_t{0};
    });
    window_ = &window;
    for (const auto& bridge : found) Start(bridge);
    {
      std::optional<VexoLib::LoopTimer> redraw;
      if (io_.errIsTerminal && !inv_.quiet) redraw.emplace(kRedrawMs, [this] { Redraw(); });
      VexoLib::RunMessageLoop();
    }
    window_ = nullptr;
    return Finish();
  }

  int Each() {
    VexoLib::MessageWindow window([this](VexoLib::WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
      if (msg == kUnitEnded) UnitEnded();
      if (msg == kStop) Stop();
      return std::intptr_t{0};
    });
    window_ = &window;
    VexoLib::FollowHidChanges(window.Handle());
    const VexoLib::DeviceMessageListener listener(window.Handle(), [this] { Scan(); });
    // Ctrl-C ends the wait; while a unit is programmed the section holds it instead. The watch
    // from before goes first: made while it still stood, this one would take its handler for
    // the one to put back, and its end would take this one's away.
    watch_.reset();
    watch_ = std::make_unique<CtrlCWatch>([&window] { window.Post(kStop); });
    Say("waiting for bridges that match " + inv_.id + (inv_.count != 0 ? "" : "; Ctrl-C ends"));
    Scan();
    VexoLib::RunMessageLoop();
    watch_.reset();
    window_ = nullptr;
    return Finish();
  }

 private:
  // The bridges the line narrows the set to (--serial, --port).
  std::vector<VexoLib::BridgeInfo> Named(std::vector<VexoLib::BridgeInfo> found) const {
    std::erase_if(found, [this](const VexoLib::BridgeInfo& b) { return !Vexo::Named(inv_, b); });
    return found;
  }

  bool Confirmed(const std::vector<VexoLib::BridgeInfo>& found) {
    std::string units;
    for (const auto& b : found) units += (units.empty() ? "" : ", ") + UnitName(b);
    io_.err << "Program " << inv_.file << " into the " << found.size() << " Tilo unit"
            << (found.size() == 1 ? "" : "s") << " behind " << units << "? Each unit is erased first. [y/N] "
            << std::flush;
    std::string answer;
    if (!std::getline(io_.in, answer)) {
      io_.err << '\n';
      return false;
    }
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
  }

  // On the main thread: the bridges there are now, and a run for each new one.
  void Scan() {
    if (stopping_) return;
    std::vector<VexoLib::BridgeInfo> found;
    try {
      found = Named(MatchingBridges(inv_));
    } catch (const std::exception&) {
      return;  // the next device-change message looks again
    }
    std::set<std::string> present;
    for (const auto& b : found) present.insert(UnitKey(b));
    // Gone since the last look: with --again, a unit that comes back is a new one.
    if (inv_.again) {
      for (auto it = flashed_.begin(); it != flashed_.end();) {
        it = present.count(*it) == 0 && running_.count(*it) == 0 ? flashed_.erase(it) : std::next(it);
      }
    }
    for (const auto& b : found) {
      const std::string key = UnitKey(b);
      if (flashed_.count(key) != 0 || running_.count(key) != 0) continue;
      if (inv_.count != 0 && started_ >= inv_.count) return;
      flashed_.insert(key);
      Start(b);
    }
  }

  void Start(const VexoLib::BridgeInfo& bridge) {
    if (running_.empty()) HoldInterruptions();
    running_.insert(UnitKey(bridge));
    ++started_;
    auto unit = std::make_unique<Unit>();
    unit->bridge = bridge;
    unit->progress = std::make_unique<RunProgress>(io_, RunSchedule(file_.check.packetAt), false);
    Unit* u = unit.get();
    {
      const std::lock_guard lock(unitsMutex_);
      units_.push_back(std::move(unit));
    }
    if (inv_.each || !io_.errIsTerminal) Say(UnitName(bridge) + ": flashing");
    u->thread = std::make_unique<VexoLib::LoopThread>([this, u] { RunOne(*u); });
  }

  // On the unit's own thread.
  void RunOne(Unit& unit) {
    class Lines : public UnitObserver {
     public:
      Lines(Bench& bench, Unit& unit) : bench_(bench), unit_(unit) {}
      void Starting() override { unit_.progress->Started(); }
      void Phase(int phase) override {
        unit_.progress->Phase(phase);
        bench_.Plain(unit_, true);
      }
      void Packets(std::uint32_t answered) override { unit_.progress->Packets(answered); }
      void Tick() override { bench_.Plain(unit_, false); }
      [[nodiscard]] std::chrono::milliseconds Left() const override { return unit_.progress->Left(); }
      void Diagnostic(std::string_view text) override { bench_.Diagnostic(unit_, text); }

     private:
      Bench& bench_;
      Unit& unit_;
    };
    Lines lines(*this, unit);
    try {
      unit.outcome = RunUnit(inv_, io_, unit.bridge.path, file_.check, lines);
    } catch (const std::exception& e) {
      unit.outcome.bridge = unit.bridge;
      unit.outcome.result = Result::Error;
      unit.outcome.message = e.what();
    }
    if (unit.outcome.bridge.path.empty()) unit.outcome.bridge = unit.bridge;
    unit.progress->Ended(unit.outcome.result == Result::Ok, TellFailure(unit.outcome.report).where);
    if (log_ != nullptr) log_->Write(unit.outcome, io_.wallNow());
    unit.ended = true;
    if (window_ != nullptr) window_->Post(kUnitEnded);
  }

  // On the main thread: a unit's run has ended.
  void UnitEnded() {
    {
      const std::lock_guard lock(unitsMutex_);
      for (auto& unit : units_) {
        if (!unit->ended || !unit->thread) continue;
        unit->thread.reset();
        running_.erase(UnitKey(unit->bridge));
        const UnitOutcome& o = unit->outcome;
        if (inv_.each || !io_.errIsTerminal) {
          Say(UnitName(unit->bridge) + ": " +
              (o.result == Result::Ok ? "completed in " + DurationText(o.duration) : o.message));
        }
      }
    }
    if (!running_.empty()) return;
    // The bars' last state, drawn with the units' list no longer held: the redraw reads it too.
    Redraw();
    if (!inv_.each || stopping_ || (inv_.count != 0 && started_ >= inv_.count)) {
      VexoLib::PostQuit(0);
      return;
    }
    // Waiting again, where Ctrl-C ends the command at once: unless one came during the run.
    const auto held = section_->Release();
    if (held.exitStatus != 0) {
      heldRequest_ = held;
      VexoLib::PostQuit(0);
      return;
    }
    section_.reset();
    watch_ = std::make_unique<CtrlCWatch>([this] { window_->Post(kStop); });
    Scan();
  }

  void Stop() {
    stopping_ = true;
    if (running_.empty()) VexoLib::PostQuit(0);
  }

  void HoldInterruptions() {
    // The watch goes first: what interrupts a run is held, not taken for an end of the wait.
    watch_.reset();
    section_.emplace([this] { return Notice(); });
  }

  std::string Notice() {
    std::chrono::milliseconds left{0};
    std::size_t running = 0;
    {
      const std::lock_guard lock(unitsMutex_);
      for (const auto& unit : units_) {
        if (unit->ended) continue;
        ++running;
        left = std::max(left, unit->progress->Left());
      }
    }
    return "vexo: " + std::to_string(running) + (running == 1 ? " unit is" : " units are") +
           " being programmed and cannot be interrupted now; the last ends in about " + DurationText(left) + ".";
  }

  void Say(const std::string& line) { display_.Say(line); }
  void Plain(Unit& unit, bool phaseChanged) {
    display_.Plain(UnitName(unit.bridge), *unit.progress, unit.toldTenth, phaseChanged);
  }
  void Diagnostic(const Unit& unit, std::string_view text) { display_.Diagnostic(UnitName(unit.bridge), text); }
  void Redraw() {
    std::vector<std::pair<std::string, RunProgress*>> bars;
    {
      const std::lock_guard lock(unitsMutex_);
      for (const auto& unit : units_) bars.emplace_back(UnitName(unit->bridge), unit->progress.get());
    }
    display_.Bars(bars);
  }

  int Finish() {
    std::vector<const UnitOutcome*> outcomes;
    {
      const std::lock_guard lock(unitsMutex_);
      for (const auto& unit : units_) outcomes.push_back(&unit->outcome);
    }
    const std::size_t failed = TellUnits(report_, outcomes);
    if (heldRequest_.exitStatus != 0) report_.EndsBy(heldRequest_.exitStatus, heldRequest_.name);
    else if (section_) {
      const auto held = section_->Release();
      if (held.exitStatus != 0) report_.EndsBy(held.exitStatus, held.name);
    }
    const std::size_t total = outcomes.size();
    if (failed != 0) {
      return report_.End(Result::RunFailed, std::to_string(failed) + " of " + std::to_string(total) +
                                                (total == 1 ? " unit" : " units") + " did not complete");
    }
    return report_.End(Result::Ok);
  }

  int End(Result result, const std::string& message) { return report_.End(result, message); }

  const Invocation& inv_;
  ToolIo& io_;
  Report& report_;
  const ImageFile& file_;
  FlashLog* log_;

  // The main thread's, but for the units' list, which the notice reads from its own thread.
  std::unique_ptr<CtrlCWatch> watch_;
  std::optional<Process::UninterruptibleSection> section_;
  Process::UninterruptibleSection::HeldRequest heldRequest_;
  VexoLib::MessageWindow* window_ = nullptr;
  std::set<std::string> flashed_;  // --each: units taken already
  std::set<std::string> running_;
  unsigned started_ = 0;
  bool stopping_ = false;

  std::mutex unitsMutex_;
  std::deque<std::unique_ptr<Unit>> units_;
  UnitsDisplay display_;
};

}  // namespace

int FlashUnits(const Invocation& inv, ToolIo& io, Report& report, const ImageFile& file, FlashLog* log,
               std::unique_ptr<CtrlCWatch> beforeRun) {
  Bench bench(inv, io, report, file, log, std::move(beforeRun));
  return inv.each ? bench.Each() : bench.All();
}

}  // namespace Vexo
