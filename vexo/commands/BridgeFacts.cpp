/*
 * Turns what an examination found about a bridge into words, sentences, JSON and a Result. The
 * functions switch on the BridgeInfo's state and share small helpers, so that the reason for a
 * refusal and the state text use the same phrases. ResultOfFailedInit stands apart: it has no
 * BridgeInfo and works from what the device object reports after a failed initialisation.
 */
#include "BridgeFacts.h"

namespace Vexo {

using VexoLib::BridgeInfo;
using VexoLib::BridgeState;

const char* StateWord(BridgeState state) {
  switch (state) {
    case BridgeState::Attached:
      return "attached";
    case BridgeState::OtherRunMode:
      return "other-run-mode";
    case BridgeState::CannotOpen:
      return "cannot-open";
    case BridgeState::InUse:
      return "in-use";
    case BridgeState::NoAnswer:
      return "no-answer";
  }
  return "no-answer";
}

// Attached gives Ok, which is no ending in itself: Attach asks for the Result only once it knows
// the state is another one.
Result ResultOf(BridgeState state) {
  switch (state) {
    case BridgeState::Attached:
      return Result::Ok;
    case BridgeState::OtherRunMode:
      return Result::OtherRunMode;
    case BridgeState::CannotOpen:
      return Result::CannotOpen;
    case BridgeState::InUse:
      return Result::InUse;
    case BridgeState::NoAnswer:
      return Result::NoAnswer;
  }
  return Result::Error;
}

namespace {

// Why a bridge that opened gave no usable answer, after "the bridge at PATH".
// " (TILO_ZE_update, process 4711)" where the system told who holds the bridge.
std::string HeldBy(const BridgeInfo& bridge) {
  return bridge.heldBy.empty() ? std::string() : " (" + bridge.heldBy + ")";
}

// The phrases have no subject, because WhyNot puts them after "the bridge at PATH" while
// BridgeStateText returns them alone. An error of 0 falls to the default: the question itself went
// through, but the answer was of no use.
std::string NoAnswerText(std::int32_t queryError) {
  switch (queryError) {
    case 1:
      return "did not answer within 10 s";
    case 2:
      return "could not be opened for its question";
    case 3:
      return "refused the question";
    case 4:
      return "could not be read";
    default:
      return "answered, but not with its firmware version and run mode";
  }
}

// Only 0 is application mode; any other number is told as boot mode with the number kept, so 2
// gives "boot mode (mode 2)".
std::string ModeText(std::int32_t runMode) {
  return runMode == 0 ? "application mode" : "boot mode (mode " + std::to_string(runMode) + ")";
}

}  // namespace

// Empty for an attached bridge, since there is nothing to explain; callers should check the state
// first.
std::string WhyNot(const BridgeInfo& bridge) {
  const std::string at = "the bridge at " + bridge.path;
  switch (bridge.state) {
    case BridgeState::Attached:
      return {};
    case BridgeState::OtherRunMode:
      return at + " is in its " + ModeText(bridge.runMode) + ", not its application mode (mode 0)";
    case BridgeState::CannotOpen:
      return at + " cannot be opened; on Linux, check that the udev rule gives you access to it (see vexo(1))";
    case BridgeState::InUse:
      return at + " is in use by another program" + HeldBy(bridge);
    case BridgeState::NoAnswer:
      return at + " " + NoAnswerText(bridge.queryError);
  }
  return {};
}

nlohmann::json BridgeJson(const BridgeInfo& bridge) {
  // An empty version marks a bridge without a valid answer. The run mode depends on it too: a bare
  // 0 would otherwise read as application mode for a bridge that never told its mode.
  const bool answered = !bridge.firmwareVersion.empty();
  // A default-constructed json value is null, so a reader can tell an unknown port or serial from
  // an actual text.
  const auto orNull = [](const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); };
  // nlohmann::json makes an object of this list because each element is a pair that starts with a
  // string.
  return {{"path", bridge.path},
          {"hardwareId", bridge.hardwareId},
          {"port", orNull(bridge.location)},
          {"serial", orNull(bridge.serialNumber)},
          {"state", StateWord(bridge.state)},
          {"firmwareVersion", answered ? nlohmann::json(bridge.firmwareVersion) : nlohmann::json()},
          {"runMode", answered ? nlohmann::json(bridge.runMode) : nlohmann::json()},
          {"deviceLastError", bridge.lastError},
          {"queryError", bridge.queryError},
          {"heldBy", orNull(bridge.heldBy)}};
}

std::string BridgeStateText(const BridgeInfo& bridge) {
  switch (bridge.state) {
    case BridgeState::Attached:
      return "attached, firmware " + bridge.firmwareVersion + ", application mode";
    case BridgeState::OtherRunMode:
      return ModeText(bridge.runMode) + ", firmware " + bridge.firmwareVersion;
    case BridgeState::CannotOpen:
      return "cannot be opened";
    case BridgeState::InUse:
      return "in use by another program" + HeldBy(bridge);
    case BridgeState::NoAnswer:
      return NoAnswerText(bridge.queryError);
  }
  return {};
}

// The order of the tests decides the answer: in use comes first, whatever the last error is, then
// the errors with a meaning of their own, then the firmware version. `why` is set on every path.
Result ResultOfFailedInit(VexoLib::VexoDevice& device, std::string& why) {
  const std::int32_t lastError = device.DeviceLastError();
  if (device.IsDeviceInUse()) {
    why = "the bridge is in use by another program";
    return Result::InUse;
  }
  switch (lastError) {
    // The initialisation failed yet left no error, which is told as a bridge that is no longer
    // there.
    case 0:
      why = "the bridge went away";
      return Result::NoBridge;
    case 2:
      why = "the bridge cannot be opened";
      return Result::CannotOpen;
    default:
      if (!device.FirmwareVersion().empty()) {
        why = "the bridge is not in its application mode";
        return Result::OtherRunMode;
      }
      why = "the bridge did not answer";
      return Result::NoAnswer;
  }
}

}  // namespace Vexo
