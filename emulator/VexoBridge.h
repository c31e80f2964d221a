// A model of the Vexo USB HID bridge: one written report in, the reports it sends back out.
// Pure logic: the fronts (the simulated platform, a device node) carry the reports and apply
// the transport settings; the model only decides what is answered.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Report.h"

namespace VexoLib::emulator {

class TiloUnit;

// How a refused open is refused.
enum class OpenRefusal { Denied, NotFound, Gone, Failed };

// How the device node behaves on the transport: read by the fronts, not by the model.
struct Transport {
  bool refuseOpenForWriting = false;
  bool refuseOpenForReading = false;
  OpenRefusal refusal = OpenRefusal::Denied;
  std::uint32_t answerLatencyMs = 0;    // delay between a write and the answers it causes
  std::uint32_t writeLatencyMs = 0;     // >0: writes with a time-out complete this much later
  bool writesNeverComplete = false;     // writes stay under way until cancelled
  std::uint32_t writeError = 0;         // non-zero: every write fails at once
  std::uint32_t readError = 0;          // non-zero: every read fails at once
};

struct VexoSettings {
  std::array<std::uint8_t, 4> version{1, 0, 0, 0};
  std::uint8_t runMode = 0;
  std::uint8_t answerCode = 0xCC;  // code the target-information answer carries
  bool silent = false;             // takes every request, never answers
  // When set and it gives answers for a written report, those go back instead of the
  // bridge's own, in order (none: silence), each cut or zero-filled to one report (see
  // ReportOf); nullopt leaves the report to the bridge. Frames for the unit reach it
  // either way, so that its state follows what was written.
  std::function<std::optional<std::vector<std::vector<std::uint8_t>>>(const Report& written)>
      answerOverride;
};

class VexoBridge {
 public:
  VexoBridge();
  ~VexoBridge();
  VexoBridge(const VexoBridge&) = delete;
  VexoBridge& operator=(const VexoBridge&) = delete;

  VexoSettings settings;
  Transport transport;

  // The reports the device sends back for `written`, in order.
  std::vector<Report> Handle(const Report& written);

  // True once the device has gone from the bus (a fault setting of the unit behind it).
  [[nodiscard]] bool Gone() const;

  // Every report written to the device, in order.
  [[nodiscard]] const std::vector<Report>& Received() const { return received_; }

  // The Tilo unit behind the bridge; frames with code 0x34 go to it.
  TiloUnit& Unit();

 private:
  std::vector<Report> received_;
  std::unique_ptr<TiloUnit> unit_;
};

}  // namespace VexoLib::emulator
