// The windowed updater without its window: one device object followed through the library's
// windowed-host events (the status and notification events of its update timer, the
// device-change messages of the window given to it), the update started without blocking,
// and what the window shows made from all that. It runs wholly on the thread of the window's
// message loop: the loop dispatches the device object's ticks, its own redraw timer and the
// device-change messages; nothing here waits or polls. While the unit is programmed the window
// does not close, and the process holds its interruptions (Ctrl-C, SIGTERM) as the console does.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vexolib/DeviceMessageListener.h>
#include <vexolib/MessageLoop.h>
#include <vexolib/VexoDevice.h>

#include "UpdaterState.h"
#include "process/UninterruptibleSection.h"
#include "WindowView.h"
#include "run/RunSchedule.h"
#include "run/RunTracker.h"

namespace TiloWindow {

inline constexpr const char* kDeviceId = "Vid_04d8&Pid_f1c5";

class UpdaterModel {
 public:
  using Clock = std::function<std::chrono::milliseconds()>;
  using Changed = std::function<void(const WindowView&)>;
  enum class Action { None, Close };

  // On the window's thread. `window` gets the device-change messages (the host's own window
  // on Windows, a MessageWindow elsewhere); `image` (Intel HEX records) must outlive the
  // model; `changed` is called with each new view.
  UpdaterModel(VexoLib::WindowHandle window, const std::vector<std::string>& image, Clock now, Changed changed);
  ~UpdaterModel();
  UpdaterModel(const UpdaterModel&) = delete;
  UpdaterModel& operator=(const UpdaterModel&) = delete;

  // The first look for the bridge (Init), once the window is up: a bridge that does not answer
  // keeps the thread up to 20 s.
  void Start();
  // The button: starts the update, or, after one that completed, asks for the window to close.
  Action Press();
  // A close of the window: false while the unit is being programmed (the view then says how
  // long it still takes), true otherwise.
  bool RequestClose();

  [[nodiscard]] const WindowView& View() const { return view_; }
  [[nodiscard]] const UpdaterState& State() const { return state_; }

 private:
  void OnStatus(VexoLib::Component& sender, const VexoLib::DeviceStatusEventArgs& e);
  void OnNotification(VexoLib::Component& sender, const VexoLib::NewNotificationEventArgs& e);
  void OnDeviceChange();
  // After a look at the bridge that did not attach it; `lookAgain`: once more when it has
  // become usable since.
  void TellWhyUnusable(std::int32_t lastError, bool inUse, bool lookAgain);
  void BeginRun();
  void EndRun(std::int32_t outcome);
  void NotStarted(std::string why);
  void Refresh();

  VexoLib::WindowHandle window_;
  const std::vector<std::string>& image_;
  const Vexo::RunSchedule schedule_;
  Clock now_;
  Changed changed_;
  UpdaterState state_;
  WindowView view_;
  VexoLib::VexoDevice device_;
  VexoLib::DeviceMessageListener listener_;
  std::unique_ptr<Vexo::RunTracker> run_;
  // While the unit is programmed, the process's interruptions wait as the console's do.
  std::optional<Process::UninterruptibleSection> held_;
  // Last: its ticks refer to the run; it goes first.
  std::unique_ptr<VexoLib::LoopTimer> redraw_;
};

}  // namespace TiloWindow
