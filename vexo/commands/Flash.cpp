// vexo flash FILE: the file is read once and checked before any device is touched, the chosen
// bridge is examined and initialised, the image the check made is loaded into the device
// object, a terminal is asked for confirmation, and the run is made without blocking while the
// message loop shows its progress and learns its end. Ctrl-C before the run ends the command
// with nothing sent; during the run interruptions are held as TILO_ZE_update holds them, and
// take effect after the result, which says how the process is about to end.
#include <vexolib/HexFileCheck.h>
#include <vexolib/MessageLoop.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "Attach.h"
#include "Commands.h"
#include "flash/ImageAsHex.h"
#include "flash/ImageSummary.h"
#include "flash/RunFailure.h"
#include "flash/RunProgress.h"
#include "flash/RunSchedule.h"
#include "output/ProgressText.h"
#include "process/UninterruptibleSection.h"
#include "system/CtrlC.h"

namespace Vexo {

namespace {

constexpr std::uint32_t kRedrawMs = 250;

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

// The run's end from the update timer; its phases, packets and per-cent on the way. The
// handler must not throw: the timer would stop for good.
struct RunWatch {
  RunProgress& progress;
  std::optional<std::int32_t> ending;
  int positionsPercent = 0;  // the library's per-cent of packet positions walked

  void OnNotification(VexoLib::Component& /*sender*/,
                      const VexoLib::NewNotificationEventArgs& e) noexcept {
    try {
      const auto& n = *e.Notification();
      switch (n[0]) {
        case VexoLib::kNotificationSourceProgramming:
          positionsPercent = n[1];
          break;
        case VexoLib::kNotificationSourceProgrammingPhase:
          progress.Phase(n[1]);
          break;
        case VexoLib::kNotificationSourceProgrammingPackets:
          progress.Packets(static_cast<std::uint32_t>(n[1]));
          break;
        case VexoLib::kNotificationSourceProgrammingEnded:
          if (!ending) {
            ending = n[1];
            VexoLib::PostQuit(0);
          }
          break;
        default:
          break;
      }
    } catch (...) {  // NOLINT(bugprone-empty-catch): see above
    }
  }
};

const char* EndingWord(std::int32_t ending) {
  switch (ending) {
    case VexoLib::kProgrammingCompleted:
      return "completed";
    case VexoLib::kProgrammingFailed:
      return "failed";
    default:
      return "abandoned";
  }
}

}  // namespace

int Flash(const Invocation& inv, ToolIo& io, Report& report) {
  report.Set("file", inv.file);
  // Until the run begins, Ctrl-C ends the command at once: nothing has been sent.
  auto beforeRun = std::make_unique<CtrlCWatch>([&report] {
    if (report.Finish(Result::Interrupted, "interrupted before the run began; nothing was sent")) {
      std::_Exit(ExitCodeOf(Result::Interrupted));
    }
  });

  VexoLib::HexFileCheck check;
  {
    std::error_code ignored;
    if (std::filesystem::is_directory(inv.file, ignored)) {
      return report.End(Result::BadFile, inv.file + " is a directory");
    }
    std::ifstream file(inv.file, std::ios::binary);
    if (!file) {
      const int error = errno;
      return report.End(Result::BadFile,
                        "cannot open " + inv.file + ": " + std::generic_category().message(error));
    }
    check = VexoLib::CheckTiloHEXFile(file);
  }
  report.Set("image", ImageJson(check));
  if (const auto refusal = ImageRefusal(inv.file, check)) return report.End(Result::BadFile, *refusal);
  report.Note(ImageText(inv.file, check));

  RunProgress progress(io, RunSchedule(check.packetAt), !inv.quiet);
  RunWatch watch{progress, std::nullopt};
  // Made before the device object, so that it closes after Final: an interruption held
  // during the run takes effect after the result and Final.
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
  VexoLib::VexoDevice device;
  const FinalOnExit final(device);
  int exitCode = 0;
  const auto bridge = Attach(device, inv, report, exitCode);
  if (!bridge) return exitCode;
  report.Note("bridge " + bridge->path + ": firmware " + bridge->firmwareVersion + ", application mode");
  if (inv.verbose) {
    device.SetTextSink([&progress](VexoLib::TextKind kind, std::string_view text) {
      if (kind == VexoLib::TextKind::Diagnostic) progress.Diagnostic(text);
    });
  }

  // The bytes the check accepted, not the file a second time.
  std::istringstream image(ImageAsHex(check.image));
  if (!device.OpenTiloHEXFile(image)) {
    return report.End(Result::Error, "the checked image did not load into the device object");
  }
  if (io.inIsTerminal && !inv.yes && !Confirmed(io, inv.file, bridge->path)) {
    return report.End(Result::Declined, "not confirmed; nothing was sent");
  }

  device.add_OnNewNotification({&watch, &RunWatch::OnNotification});
  // Stopped half-way, the run would leave the unit erased or half-written. The watch goes
  // first: what interrupts the run is held, not taken for an interruption before it.
  beforeRun.reset();
  progress.Started();
  programming.emplace([&progress] { return progress.Notice(); });
  const std::int32_t started = device.TiloProgram(false);
  if (started != 0) {
    return end(Result::RunFailed,
               "the run did not start (TiloProgram gave " + std::to_string(started) + ")");
  }
  {
    // The pauses move the bar on too.
    std::optional<VexoLib::LoopTimer> redraw;
    if (!inv.quiet) redraw.emplace(kRedrawMs, [&progress] { progress.Tick(); });
    VexoLib::RunMessageLoop();
  }
  const std::int32_t ending = watch.ending.value_or(VexoLib::kProgrammingAbandoned);
  const bool completed = ending == VexoLib::kProgrammingCompleted;
  const RunFailure failure = TellFailure(device.LastProgrammingReport());
  progress.Ended(completed, failure.where);
  const double seconds = static_cast<double>(progress.Elapsed().count()) / 1000.0;
  nlohmann::json run = {{"outcome", EndingWord(ending)},
                        {"percent", completed ? 100 : watch.positionsPercent},
                        {"progress", progress.Percent()},
                        {"seconds", seconds}};
  if (!completed) run.update(failure.json);
  report.Set("run", run);
  if (!completed && device.IsDeviceInUse()) {
    // Taken by another program between the examination and the run's start.
    return end(Result::InUse,
               "the bridge at " + bridge->path +
                   " was taken by another program's update as the run began; nothing was sent");
  }
  if (!completed) return end(Result::RunFailed, failure.message);
  report.Say("completed in " + DurationText(progress.Elapsed()));
  return end(Result::Ok);
}

}  // namespace Vexo
