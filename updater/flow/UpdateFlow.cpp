/*
 * Drives the update from single key presses on the console. Choosing '1' leads to the warning, and
 * '9' there starts one update on a real device object. Main loops until an update has run, the
 * user quits or the input ends; a declined warning returns to the prompt.
 */
#include "UpdateFlow.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "HexCode.h"
#include "RunEstimate.h"
#include "UpdateSteps.h"
#include "texts/SafetyText.h"
#include "vexolib/VexoDevice.h"

namespace TiloUpdate {

namespace {

constexpr const char* kRule = "-----------------------------------------------------------------";

void ShowMenu(Console& console) {
  console.WriteLine("");
  console.WriteLine("TILO ZE update (version 1.1, 20/03/2017)");
  console.WriteLine("-----------------------------");
  console.WriteLine("");
  console.WriteLine("1) Vexo");
  console.WriteLine("q) quit");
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
        // The result is not looked at: a failed update ends the dialogue just as a completed one
        // does.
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
  for (const char* text : kSafetyLines) {
    std::string line(text);
    // Pads to the box width: the second text has 38 characters and gets 27 spaces. A text longer
    // than 65 would be cut.
    line.resize(kWarningWidth, ' ');
    console.WriteLine(line);
  }
  console.WriteLine("");
  console.WriteLine("Press '9' to proceed or any other key to return to main menu.    ");
  console.WriteLine(kRule);
  console.WriteLine("");
  console.WriteLine("");
  return console.ReadKeyWithoutEcho() == '9' ? 1 : 0;
}

UninterruptibleSection::Notice RemainingRunNotice() {
  // The end is fixed once, when the notice is made. With 60 s expected, a request after 20 s is
  // told 40 s; past the end the remainder turns negative.
  const auto end = std::chrono::steady_clock::now() + ExpectedRunTime(HexCode::Lines);
  return [end] {
    return InterruptNotice(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
  };
}

int UpdateVexo(Console& console) { return steps::UpdateVexo<VexoLib::VexoDevice>(console); }

}  // namespace TiloUpdate
