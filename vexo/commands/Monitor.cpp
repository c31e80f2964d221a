// vexo monitor: a windowed host without a window system, as the library's example is one. A
// message window takes the device-change messages, a listener passes them to DeviceChange,
// and the message loop dispatches them and the update timer's events until Ctrl-C. On each
// attachment the bridge is asked for its target information, whose answer comes back as an
// event too.
#include <algorithm>
#include <vexolib/DeviceMessageListener.h>
#include <vexolib/MessageLoop.h>

#include "Choice.h"
#include "Commands.h"
#include "output/HexBytes.h"
#include "output/TimeStamp.h"
#include "system/CtrlC.h"

namespace Vexo {

namespace {

constexpr std::uint32_t kQuit = VexoLib::kWmApp + 1;
constexpr std::uint8_t kTargetInformation = 0xCC;

const char* StatusWord(std::int32_t status) {
  switch (status) {
    case VexoLib::kStatusAttached:
      return "attached";
    case VexoLib::kStatusAttachedOtherMode:
      return "other-run-mode";
    default:
      return "detached";
  }
}

// Each event as it comes, with when it came.
class Follower {
 public:
  Follower(Report& report, VexoLib::VexoDevice& device, ToolIo& io)
      : report_(report), device_(device), io_(io) {}

  void Tell(nlohmann::json event, const std::string& text) {
    const auto when = io_.wallNow();
    event["time"] = IsoUtc(when);
    report_.Event(event, LocalTimeOfDay(when) + "  " + text);
  }

  // A handler that throws would stop the update timer for good: none of these does.
  void OnStatus(VexoLib::Component& /*sender*/, const VexoLib::DeviceStatusEventArgs& e) noexcept {
    try {
      const std::int32_t status = e.StatusCode();
      // The library announces an attachment twice (the second time with the run mode its
      // query found): a person sees it once.
      if (status == lastStatus_) return;
      lastStatus_ = status;
      nlohmann::json event = {{"event", "status"}, {"status", status}, {"state", StatusWord(status)}};
      std::string text;
      if (status == VexoLib::kStatusDetached) {
        event["firmwareVersion"] = nullptr;
        event["runningMode"] = nullptr;
        text = "bridge detached";
      } else {
        // An attachment in application mode is one in mode 0, whatever the property reads yet.
        const std::int32_t mode = status == VexoLib::kStatusAttached ? 0 : device_.RunningMode();
        const std::string version = device_.FirmwareVersion();
        event["firmwareVersion"] = version;
        event["runningMode"] = mode;
        text = status == VexoLib::kStatusAttached
                   ? "bridge attached, firmware " + version + ", application mode"
                   : "bridge attached in boot mode (mode " + std::to_string(mode) + "), firmware " + version;
      }
      Tell(event, text);
      if (status == VexoLib::kStatusAttached) {
        AskForTargetInformation();
      }
      StopIfUnread();
    } catch (...) {  // NOLINT(bugprone-empty-catch): see above
    }
  }

  void OnMessage(VexoLib::Component& /*sender*/, const VexoLib::MessageReceivedEventArgs& e) noexcept {
    try {
      const std::vector<std::uint8_t>& bytes = *e.Message();
      Tell({{"event", "message"}, {"bytes", HexDigits(bytes)}}, "answer:\n" + HexRows(bytes));
      StopIfUnread();
    } catch (...) {  // NOLINT(bugprone-empty-catch): see above
    }
  }

 private:
  // Nobody reads what it follows once standard output takes nothing more.
  void StopIfUnread() {
    if (report_.OutputFailed()) VexoLib::PostQuit(0);
  }

  void AskForTargetInformation() {
    const auto message = device_.WR_PACKET();  // the array itself: filled in place
    std::fill(message->begin(), message->end(), std::uint8_t{0xFF});
    (*message)[0] = kTargetInformation;
    device_.ReadRequest(false);
  }

  Report& report_;
  VexoLib::VexoDevice& device_;
  ToolIo& io_;
  std::int32_t lastStatus_ = VexoLib::kStatusDetached;
};

// What Init found, in words.
std::string InitText(bool attached, bool inUse, std::int32_t lastError, const std::string& version) {
  if (attached) return "bridge attached, firmware " + version + ", application mode";
  if (inUse) return "the bridge is in use by another program; waiting until it is free";
  switch (lastError) {
    case 0:
      return "no bridge yet; waiting for one";
    case 2:
      return "the bridge cannot be opened; waiting";
    default:
      return version.empty() ? "the bridge did not answer; waiting"
                             : "the bridge is not in its application mode; waiting";
  }
}

}  // namespace

int Monitor(const Invocation& inv, ToolIo& io, Report& report) {
  // It follows one bridge: the one --path names, present or not; the one --serial or --port
  // names, which must be there to be found; or the only one there is.
  std::string path = inv.path;
  if (!inv.serial.empty() || !inv.port.empty()) {
    int exitCode = 0;
    const auto chosen = ChooseBridge(inv, report, exitCode);
    if (!chosen) return exitCode;
    path = chosen->path;
  } else if (path.empty()) {
    const auto found = MatchingBridges(inv);
    int exitCode = 0;
    if (found.size() > 1 && !ChooseBridge(inv, found, report, exitCode)) return exitCode;
  }
  VexoLib::MessageWindow window([](VexoLib::WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    if (msg == kQuit) VexoLib::PostQuit(0);
    return std::intptr_t{0};
  });
  VexoLib::VexoDevice device;
  VexoLib::DeviceMessageListener listener(window.Handle(), [&device] { device.DeviceChange(); });
  Follower follower(report, device, io);
  device.add_OnDeviceStatusChanged({&follower, &Follower::OnStatus});
  device.add_OnMessageReceived({&follower, &Follower::OnMessage});
  // From here on Ctrl-C ends the loop, also one that has not begun yet.
  const CtrlCWatch ctrlC([&window] { window.Post(kQuit); });

  follower.Tell({{"event", "watching"}, {"id", inv.id}}, "watching for " + inv.id + "; Ctrl-C ends");
  const bool attached = path.empty() ? device.Init(inv.id, window.Handle())
                                     : device.InitAt(inv.id, path, window.Handle());
  const bool inUse = device.IsDeviceInUse();
  const std::int32_t lastError = device.DeviceLastError();
  follower.Tell({{"event", "init"},
                 {"attached", attached},
                 {"inUse", inUse},
                 {"deviceLastError", lastError},
                 {"firmwareVersion", device.FirmwareVersion()}},
                InitText(attached, inUse, lastError, device.FirmwareVersion()));
  if (!report.OutputFailed()) VexoLib::RunMessageLoop();
  device.Final();
  return report.End(Result::Ok);
}

}  // namespace Vexo
