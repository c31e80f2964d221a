#include "UpdateFlow.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "HexCode.h"
#include "RunEstimate.h"
#include "interrupt/UninterruptibleSection.h"
#include "vexolib/VexoDevice.h"

namespace TiloUpdate {

namespace {

constexpr const char* kDeviceId = "Vid_04d8&Pid_f1c5";
constexpr const char* kRule = "-----------------------------------------------------------------";

void ShowMenu(Console& console) {
  console.WriteLine("");
  console.WriteLine("TILO ZE update (version 1.1, 20/03/2017)");
  console.WriteLine("-----------------------------");
  console.WriteLine("");
  console.WriteLine("1) Vexo");
  console.WriteLine("q) quit");
}

// Tells how much of the programming run, begun now, is still to go.
UninterruptibleSection::Notice RemainingRunNotice() {
  const auto end = std::chrono::steady_clock::now() + ExpectedRunTime(HexCode::Lines);
  return [end] {
    return InterruptNotice(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
  };
}

// Steps of the update that may raise; the result by the same table as UpdateVexo. The
// programming run opens `programming`, which the caller closes once the device is let go.
int Update(Console& console, VexoLib::VexoDevice& device,
           std::optional<UninterruptibleSection>& programming) {
  if (!device.Init(kDeviceId, nullptr)) {
    console.WriteLine("DEVICE NOT FOUND");
    return 1;
  }
  console.WriteLine("UPDATE IN PROGRESS...");
  // An image that does not load is a failed update; the loader has told why.
  if (!device.OpenTiloHEXFile(HexCode::Lines)) {
    console.WriteLine("UPDATE ERROR");
    return -2;
  }
  // Stopped half-way, the run would leave the unit erased or half-written.
  programming.emplace(RemainingRunNotice());
  if (device.TiloProgram(true) == 0) {
    console.WriteLine("UPDATE COMPLETED");
    return 0;
  }
  console.WriteLine("UPDATE ERROR");
  return -2;
}

}  // namespace

int Main(Console& console) {
  ShowMenu(console);
  bool done = false;
  while (!done) {
    console.Write("\nselect: ");
    const auto key = console.ReadKeyWithEcho();
    console.WriteLine("");
    if (key == '1') {
      if (Warning(console) == 1) {
        UpdateVexo(console);
        done = true;
        console.WriteLine("Press any key.");
        console.ReadKeyWithEcho();
      }
    } else if (key == 'q') {
      done = true;
    }
    // Without further input the prompt would come back for ever.
    if (console.InputEnded()) done = true;
  }
  return 0;
}

int Warning(Console& console) {
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine(kRule);
  console.WriteLine("Please close all running programs and disable energy saving mode,");
  console.WriteLine("screen saver and anti-virus softwares.                           ");
  console.WriteLine("");
  console.WriteLine("Press '9' to proceed or any other key to return to main menu.    ");
  console.WriteLine(kRule);
  console.WriteLine("");
  console.WriteLine("");
  return console.ReadKeyWithoutEcho() == '9' ? 1 : 0;
}

int UpdateVexo(Console& console) {
  // Made first, so that it closes last: an interruption held during the run takes effect after
  // the result line and Final.
  std::optional<UninterruptibleSection> programming;
  std::unique_ptr<VexoLib::VexoDevice> device;
  // Final on every way out once the device object exists, after the result line.
  struct FinalOnExit {
    std::unique_ptr<VexoLib::VexoDevice>& device;
    explicit FinalOnExit(std::unique_ptr<VexoLib::VexoDevice>& owned) : device(owned) {}
    FinalOnExit(const FinalOnExit&) = delete;
    FinalOnExit& operator=(const FinalOnExit&) = delete;
    ~FinalOnExit() {
      if (!device) return;
      try {
        device->Final();
      } catch (...) {
        // Final's result is ignored, and so is anything it raises: the update has been told.
      }
    }
  } finalOnExit{device};

  try {
    device = std::make_unique<VexoLib::VexoDevice>();
    return Update(console, *device, programming);
  } catch (const std::exception& e) {
    console.WriteLine(std::string("ERROR (") + e.what() + ")");
  } catch (...) {
    console.WriteLine("ERROR (unknown error)");
  }
  return -1;
}

}  // namespace TiloUpdate
