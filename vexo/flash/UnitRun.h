// One unit's programming run, made on the calling thread with that thread's own message loop:
// the bridge at a path examined, a device object initialised for it alone, the checked image
// loaded, and the run made without blocking while the loop carries its events. `flash` makes
// one on its own thread; `flash --all` and `--each` one per unit, each on a thread of its own,
// so that one unit's time-outs never hold up another's.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/Results.h"
#include "system/ToolIo.h"
#include "vexolib/BridgeSurvey.h"
#include "vexolib/HexFileCheck.h"
#include "vexolib/ProgrammingReport.h"

namespace Vexo {

// What a unit's run is told as it goes, on the thread that makes it. Ready may refuse.
class UnitObserver {
 public:
  virtual ~UnitObserver() = default;
  UnitObserver() = default;
  UnitObserver(const UnitObserver&) = delete;
  UnitObserver& operator=(const UnitObserver&) = delete;

  // The bridge answered as attached, and its device object holds the image: go on?
  virtual bool Ready(const VexoLib::BridgeInfo& /*bridge*/) { return true; }
  // Right before the run starts (interruptions are to be held from here), and right after.
  virtual void Starting() {}
  virtual void Started() {}
  virtual void Phase(int /*phase*/) {}
  virtual void Packets(std::uint32_t /*answered*/) {}
  // About four times a second while the run goes (once a second with --quiet).
  virtual void Tick() {}
  // How long the run has still to go, as far as the observer can tell.
  [[nodiscard]] virtual std::chrono::milliseconds Left() const { return std::chrono::milliseconds::max(); }
  // A diagnostic text of the run, with --verbose, from the run's own thread.
  virtual void Diagnostic(std::string_view /*text*/) {}
};

struct UnitOutcome {
  VexoLib::BridgeInfo bridge;  // as the examination found it
  bool ran = false;            // the run was started
  Result result = Result::Error;
  std::string message;  // why it did not complete, in words; empty when it did
  std::int32_t ending = 0;          // the run's own ending (kProgrammingCompleted, ...)
  VexoLib::ProgrammingReport report;
  int positionsPercent = 0;         // the library's per-cent of packet positions walked
  std::chrono::milliseconds duration{0};  // of the run
};

// "completed", "failed", "abandoned" for a run's ending; "not-run" for a unit whose run never
// started.
const char* EndingWord(std::int32_t ending);
const char* OutcomeWord(const UnitOutcome& unit);

// `checked`: the file's check, whose image the unit gets: the file is read once, so a pipe works
// and a file that changes after the check changes nothing.
UnitOutcome RunUnit(const Invocation& inv, ToolIo& io, const std::string& path,
                    const VexoLib::HexFileCheck& checked, UnitObserver& observer);

}  // namespace Vexo
