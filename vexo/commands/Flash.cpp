// vexo flash FILE: the file is read once and checked before any device is touched, the chosen
// bridge is examined and initialised, the image the check made is loaded into the device
// object, a terminal is asked for confirmation, and the run is made without blocking while the
// message loop shows its progress and learns its end. Ctrl-C before the run ends the command
// with nothing sent; during the run interruptions are held as TILO_ZE_update holds them, and
// take effect after the result, which says how the process is about to end. With --all or
// --each it programs several units (FlashUnits.cpp).
#include <vexolib/HexFileCheck.h>
#include <vexolib/Trace.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "Choice.h"
#include "Commands.h"
#include "commands/BridgeFacts.h"
#include "flash/FlashLog.h"
#include "flash/ImageFile.h"
#include "flash/ImageSummary.h"
#include "flash/RunFailure.h"
#include "flash/RunProgress.h"
#include "flash/RunSchedule.h"
#include "flash/UnitRun.h"
#include "output/ProgressText.h"
#include "process/UninterruptibleSection.h"
#include "system/CtrlC.h"

namespace Vexo {

namespace {

bool Confirmed(ToolIo& io, const std::string& file, const std::string& path) {
  io.err << "Program " << file << " into the Tilo unit behind the bridge at " << path
         << "? The unit is erased first. [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(io.in, answer)) {
    io.err << '\n';
    return false;
  }
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

// The one unit's run, shown as it goes.
class OneUnit : public UnitObserver {
 public:
  OneUnit(const Invocation& inv, ToolIo& io, Report& report, RunProgress& progress,
          std::unique_ptr<CtrlCWatch>& beforeRun, std::optional<Process::UninterruptibleSection>& programming)
      : inv_(inv), io_(io), report_(report), progress_(progress), beforeRun_(beforeRun), programming_(programming) {}

  bool Ready(const VexoLib::BridgeInfo& bridge) override {
    report_.Set("bridge", BridgeJson(bridge));
    report_.Note("bridge " + bridge.path + ": firmware " + bridge.firmwareVersion + ", application mode");
    return !io_.inIsTerminal || inv_.yes || Confirmed(io_, inv_.file, bridge.path);
  }
  void Starting() override {
    // Stopped half-way, the run would leave the unit erased or half-written. The watch goes
    // first: what interrupts the run is held, not taken for an interruption before it.
    beforeRun_.reset();
    progress_.Started();
    programming_.emplace([this] { return progress_.Notice(); });
  }
  void Phase(int phase) override { progress_.Phase(phase); }
  void Packets(std::uint32_t answered) override { progress_.Packets(answered); }
  void Tick() override { progress_.Tick(); }
  [[nodiscard]] std::chrono::milliseconds Left() const override { return progress_.Left(); }
  void Diagnostic(std::string_view text) override { progress_.Diagnostic(text); }

 private:
  const Invocation& inv_;
  ToolIo& io_;
  Report& report_;
  RunProgress& progress_;
  std::unique_ptr<CtrlCWatch>& beforeRun_;
  std::optional<Process::UninterruptibleSection>& programming_;
};

}  // namespace

int Flash(const Invocation& inv, ToolIo& io, Report& report) {
  report.Set("file", inv.file);
  // Until the run begins, Ctrl-C ends the command at once: nothing has been sent.
  auto beforeRun = std::make_unique<CtrlCWatch>([&report] {
    if (report.Finish(Result::Interrupted, "interrupted before the run began; nothing was sent")) {
      std::_Exit(ExitCodeOf(Result::Interrupted));
    }
  });

  std::string unreadable;
  const auto file = ReadImageFile(inv.file, unreadable);
  if (!file) return report.End(Result::BadFile, unreadable);
  const VexoLib::HexFileCheck& check = file->check;
  report.Set("image", ImageJson(check));
  if (const auto refusal = ImageRefusal(inv.file, check)) return report.End(Result::BadFile, *refusal);
  report.Note(ImageText(inv.file, check));
  VexoLib::TraceNote("image", inv.file);
  VexoLib::TraceNote("image-sha256", file->sha256);
  std::optional<FlashLog> log;
  if (!inv.log.empty()) {
    log.emplace(inv.log, inv.file, file->sha256);
    if (!log->Open()) return report.End(Result::Error, "cannot write the log " + inv.log + ": " + log->Failure());
  }
  if (inv.all || inv.each) return FlashUnits(inv, io, report, *file, log ? &*log : nullptr, std::move(beforeRun));

  int exitCode = 0;
  const auto chosen = ChooseBridge(inv, report, exitCode);
  if (!chosen) return exitCode;

  RunProgress progress(io, RunSchedule(check.packetAt), !inv.quiet);
  // Made before the run, so that it closes after the device object's Final: an interruption
  // held during the run takes effect after the result.
  std::optional<Process::UninterruptibleSection> programming;
  // Once the run has begun, every ending says how the process will end: a request held during
  // the run ends it by that request once the result is out.
  const auto end = [&](Result result, const std::string& message = {}) {
    if (programming) {
      const auto held = programming->Release();
      if (held.exitStatus != 0) report.EndsBy(held.exitStatus, held.name);
    }
    return report.End(result, message);
  };
  OneUnit observer(inv, io, report, progress, beforeRun, programming);
  const UnitOutcome unit = RunUnit(inv, io, chosen->path, check, observer);
  if (log) log->Write(unit, io.wallNow());
  if (!unit.ran) {
    report.Set("bridge", BridgeJson(unit.bridge));
    return end(unit.result, unit.message);
  }

  const bool completed = unit.result == Result::Ok;
  const RunFailure failure = TellFailure(unit.report);
  progress.Ended(completed, failure.where);
  nlohmann::json run = {{"outcome", EndingWord(unit.ending)},
                        {"percent", unit.positionsPercent},
                        {"progress", progress.Percent()},
                        {"seconds", static_cast<double>(progress.Elapsed().count()) / 1000.0}};
  if (!completed) run.update(failure.json);
  report.Set("run", run);
  if (!completed) return end(unit.result, unit.message);
  report.Say("completed in " + DurationText(progress.Elapsed()));
  return end(Result::Ok);
}

}  // namespace Vexo
