/*
 * Decides what goes back for each written report. Handle records the report first; then the silent
 * setting wins over the answer override, and the override over the bridge's own answer, chosen by
 * byte 1.
 */
#include "VexoBridge.h"

#include "TiloUnit.h"

namespace VexoLib::emulator {

namespace {
constexpr std::uint8_t kTargetInfo = 0xCC;
constexpr std::uint8_t kTiloMessage = 0x34;
}  // namespace

VexoBridge::VexoBridge() : unit_(std::make_unique<TiloUnit>()) {}
// Defined here because unique_ptr needs the complete TiloUnit to delete it.
VexoBridge::~VexoBridge() = default;

TiloUnit& VexoBridge::Unit() { return *unit_; }

bool VexoBridge::Gone() const { return unit_->Gone(); }

std::vector<Report> VexoBridge::Handle(const Report& written) {
  received_.push_back(written);
  if (settings.silent) return {};
  if (settings.answerOverride) {
    if (auto given = settings.answerOverride(written)) {
      // Called for its effect on the unit, with its answers dropped. It follows the override so
      // that faults set there already apply to this frame.
      if (written[1] == kTiloMessage) unit_->Handle(written);
      std::vector<Report> answers;
      for (const auto& bytes : *given) answers.push_back(ReportOf(bytes));
      return answers;
    }
  }
  switch (written[1]) {
    case kTargetInfo: {
      Report answer{};
      answer[1] = settings.answerCode;
      for (std::size_t i = 0; i < settings.version.size(); ++i) answer[3 + i] = settings.version[i];
      answer[8] = settings.runMode;
      return {answer};
    }
    case kTiloMessage:
      return unit_->Handle(written);
    default: {
      // Any other message is echoed, as the bridge's firmware does for commands it passes on.
      return {written};
    }
  }
}

}  // namespace VexoLib::emulator
