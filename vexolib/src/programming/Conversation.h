// The programming run's conversation with the unit's bootloader: update request, erase, the
// walk of program packets with blank packets skipped, program complete; with what it tells its
// host on the way (its phase, the packets answered, where it stands for the report).
#pragma once

#include <memory>
#include <optional>

#include "../DeviceState.h"
#include "../runs/Run.h"
#include "Diagnostics.h"
#include "RunIo.h"

namespace VexoLib::programming {

// What a run reads, taken on the host's thread before the run starts: its own references keep
// the records alive whatever Final or a new discovery does to the members meanwhile.
struct RunInputs {
  std::shared_ptr<const TiloMemory> memory;
  DevicePathRecord record;
  std::shared_ptr<const TextSink> sink;
};

enum class Ending { Completed, Failed, Abandoned };

class Conversation {
 public:
  Conversation(VexoDevice::State& d, const RunInputs& in, Run& run, const Diagnostics& say);

  // Steps 2 to 8 of the run, up to the closing program complete and its pause.
  Ending Converse();

  // The run's report as it stands, for its end.
  [[nodiscard]] const ProgrammingReport& Told() const { return report_; }

 private:
  bool Phase(std::int32_t phase, ProgrammingStep step);
  void Store();
  std::optional<Ending> Exchange(const Report& command, const FrameTexts& texts);
  std::optional<Ending> Step(const Report& command, const FrameTexts& texts, std::uint32_t pauseMs);
  std::optional<Ending> Packets(Report& command);
  void WriteProgress(std::uint32_t address) const;

  VexoDevice::State& d_;
  const TiloMemory& memory_;
  Run& run_;
  const Diagnostics& say_;
  RunIo io_;  // the run's handles, open for the conversation
  ProgrammingReport report_;
};

}  // namespace VexoLib::programming
