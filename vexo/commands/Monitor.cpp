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

class Follower {
 public:
  Follower(Report& report, VexoLib::VexoDevice& device) : report_(report), device_(device) {}

  // A handler that throws would stop the update timer for good: none of these does.
  void OnStatus(VexoLib::Component& /*sender*/, const VexoLib::DeviceStatusEventArgs& e) noexcept {
    try {
      const std::int32_t status = e.StatusCode();
      const std::string version = device_.FirmwareVersion();
      const std::int32_t mode = device_.RunningMode();
      std::string text = "status " + std::to_string(status) + ": " + StatusWord(status);
      if (status != VexoLib::kStatusDetached) {
        text += ", firmware " + version + ", running mode " + std::to_string(mode);
      }
      report_.Event({{"event", "status"},
                     {"status", status},
                     {"state", StatusWord(status)},
                     {"firmwareVersion", version},
                     {"runningMode", mode}},
                    text);
      if (status == VexoLib::kStatusAttached && !asked_) {
        asked_ = true;
        AskForTargetInformation();
      } else if (status == VexoLib::kStatusDetached) {
        asked_ = false;
      }
      StopIfUnread();
    } catch (...) {  // NOLINT(bugprone-empty-catch): see above
    }
  }

  void OnMessage(VexoLib::Component& /*sender*/, const VexoLib::MessageReceivedEventArgs& e) noexcept {
    try {
      const std::vector<std::uint8_t>& bytes = *e.Message();
      report_.Event({{"event", "message"}, {"bytes", HexDigits(bytes)}}, "answer:\n" + HexRows(bytes));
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
  bool asked_ = false;  // once per attachment
};

}  // namespace

int Monitor(const Invocation& inv, Report& report) {
  // It follows one bridge: the one --path names, present or not, or the only one there is.
  if (inv.path.empty()) {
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
  Follower follower(report, device);
  device.add_OnDeviceStatusChanged({&follower, &Follower::OnStatus});
  device.add_OnMessageReceived({&follower, &Follower::OnMessage});
  // From here on Ctrl-C ends the loop, also one that has not begun yet.
  const CtrlCWatch ctrlC([&window] { window.Post(kQuit); });

  report.Event({{"event", "watching"}, {"id", inv.id}},
               "watching for " + inv.id + "; Ctrl-C ends");
  const bool attached = inv.path.empty() ? device.Init(inv.id, window.Handle())
                                         : device.InitAt(inv.id, inv.path, window.Handle());
  const bool inUse = device.IsDeviceInUse();
  const std::int32_t lastError = device.DeviceLastError();
  report.Event({{"event", "init"},
                {"attached", attached},
                {"inUse", inUse},
                {"deviceLastError", lastError},
                {"firmwareVersion", device.FirmwareVersion()}},
               attached ? "init: attached, firmware " + device.FirmwareVersion()
                        : "init: no usable bridge (DeviceLastError " + std::to_string(lastError) +
                              (inUse ? ", in use by another program's update)" : ")"));
  if (!report.OutputFailed()) VexoLib::RunMessageLoop();
  device.Final();
  return report.End(Result::Ok);
}

}  // namespace Vexo
