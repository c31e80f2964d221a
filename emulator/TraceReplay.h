// A trace of what a program said to the HID devices and what they answered (the library's
// recording, docs/trace-format.md), read and replayed as a bridge: each report the host writes
// is compared with the one recorded next, and the bridge answers with what was recorded after
// it: the answers, no answer (a read that timed out), or its disappearance (a read that failed
// or ended without its report). The first difference is kept with its line in the trace, and
// from there the bridge answers nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Report.h"

namespace VexoLib::emulator {

class VexoBridge;

struct TracedInterface {
  std::string path;
  std::vector<std::string> hardwareIds;
};

class Trace {
 public:
  // A write the host made, and what the device did until the host's next write.
  struct Exchange {
    std::size_t line = 0;  // of the write
    Report written{};
    std::vector<Report> answers;  // the reports the host read after it
    bool gone = false;            // a read after it found the device gone
  };

  // The trace, or why not, with the line ("line 7: not JSON"). Refused: text that is not JSON
  // lines, another format or version, a trace cut short in the middle of a line, time that
  // goes back, a transfer on a handle no open gave, an answer before any request.
  static std::variant<Trace, std::string> Read(std::istream& text);

  [[nodiscard]] const std::string& Program() const { return program_; }
  [[nodiscard]] const std::vector<Exchange>& Exchanges() const { return exchanges_; }
  // The interfaces of the first enumeration the trace holds (empty when none).
  [[nodiscard]] const std::vector<TracedInterface>& Interfaces() const { return interfaces_; }

 private:
  std::string program_;
  std::vector<Exchange> exchanges_;
  std::vector<TracedInterface> interfaces_;
};

class TraceReplay {
 public:
  explicit TraceReplay(Trace trace);

  struct Reply {
    std::vector<std::vector<std::uint8_t>> answers;
    bool vanish = false;
  };
  // What the bridge does for `written`. From any thread.
  Reply Next(const Report& written);

  // "line 42: the host wrote 0034805a000601e1... where the trace has 0034805a00065939..."; none
  // while everything matched.
  [[nodiscard]] std::optional<std::string> FirstDifference() const;
  // Every recorded write has been replayed.
  [[nodiscard]] bool Finished() const;
  // "line 1204: the trace goes on with a write the host never made"; none once finished.
  [[nodiscard]] std::optional<std::string> Unreplayed() const;

 private:
  mutable std::mutex mutex_;
  Trace trace_;
  std::size_t next_ = 0;
  std::optional<std::string> difference_;
};

// The bridge answers as `replay` says (its answer override), and goes away where the trace's
// device did.
void PlayTrace(VexoBridge& bridge, const std::shared_ptr<TraceReplay>& replay);

}  // namespace VexoLib::emulator
