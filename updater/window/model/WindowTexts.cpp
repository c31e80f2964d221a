/*
 * Turns one snapshot of the updater's state into the whole content of the window: title, texts,
 * shown parts, bar position and whether the button can be pressed. Describe starts from an empty
 * view, in which no part is shown, fills in what is common to the stages and then what the current
 * stage adds. Nothing is kept between calls, so a part that is not filled in this time is hidden
 * again. The helpers build single texts from the state's fields and leave it to Describe to call
 * them in the stages where those fields mean something.
 */
#include "WindowTexts.h"

#include <cctype>

#include "TestImage.h"
#include "run/Duration.h"
#include "texts/SafetyText.h"

namespace TiloWindow {

namespace {

using Vexo::DurationText;

// Makes a sentence of a fragment: "ready" becomes "Ready.", and an empty text becomes just ".".
// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, and a char above 127 may be negative.
std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

std::string BridgeText(const UpdaterState& s) {
  switch (s.bridge) {
    case BridgeStatus::Looking:
      return "Looking for the Vexo bridge...";
    case BridgeStatus::Absent:
      return "Connect the Vexo bridge.";
    case BridgeStatus::Ready:
      return "The Vexo bridge is ready (firmware " + s.firmwareVersion + ").";
    case BridgeStatus::Unplugged:
      return "The Vexo bridge was unplugged. Connect it again.";
    case BridgeStatus::OtherRunMode:
      // A negative run mode means the bridge did not tell it, and the bracket is left out. Mode 0
      // counts as told and is shown.
      return "The Vexo bridge runs in another mode" +
             (s.runMode >= 0 ? " (run mode " + std::to_string(s.runMode) + ")" : std::string()) +
             ", in which it cannot update the unit. Unplug it and plug it back in.";
    case BridgeStatus::InUse:
      return "The Vexo bridge is in use by another program's update. When that has ended, unplug "
             "the bridge and plug it back in.";
    case BridgeStatus::CannotOpen:
      return "The Vexo bridge is connected but cannot be opened. Unplug it and plug it back in.";
    case BridgeStatus::NoAnswer:
      return "The Vexo bridge is connected but does not answer. Unplug it and plug it back in.";
  }
  return {};
}

std::string PhaseText(const UpdaterState& s) {
  switch (s.phase) {
    case 1:
      return "Asking the unit to start its update...";
    case 2:
      return "Erasing the unit...";
    case 3:
      return "Erased; the unit gets ready to be written...";
    case 4:
      return "Writing packet " + std::to_string(s.packet) + " of " + std::to_string(s.packets) + "...";
    case 5:
      return "Finishing...";
    // Phase 0, before the run has reported one, and numbers without a text of their own.
    default:
      return "Starting the update...";
  }
}

// Shown is set whatever the text is, because the bar is a shown part with an empty text.
void Show(WindowView& view, Part part, std::string text) {
  view[part] = {std::move(text), true};
}

void DescribeResult(const UpdaterState& s, WindowView& view) {
  if (s.stage == Stage::Completed) {
    Show(view, Part::Result, "The update completed in " + DurationText(s.took) + ".");
    Show(view, Part::Next, "The unit runs its new firmware. You can disconnect it now.");
    return;
  }
  // A run that began and failed has its facts here: where "packet 12" and why "no answer" give
  // "The update failed at packet 12: no answer." The parts come without a full stop of their own.
  if (s.failure) {
    Show(view, Part::Result, "The update failed at " + s.failure->where + ": " + s.failure->why + ".");
    Show(view, Part::Next, s.failure->unit + ": " + Vexo::NextStep(*s.failure, kAgainWords) + ".");
    return;
  }
  // No facts means that the run never began, so notStarted holds the reason.
  Show(view, Part::Result, "The update could not start: " + s.notStarted + ".");
  Show(view, Part::Next, "The unit has not been touched: " + std::string(kAgainWords) + ".");
}

}  // namespace

std::string InterruptNotice(std::chrono::milliseconds left) {
  return "TILO_ZE_updater: the unit is being programmed and cannot be interrupted now; the update ends in "
         "about " + DurationText(left) + ".";
}

WindowView Describe(const UpdaterState& s) {
  WindowView view;
  view.title = "TILO ZE update";
  Show(view, Part::Heading, "Update the firmware of the Tilo ZE unit");
  if (s.testImage) Show(view, Part::TestImage, Sentence(TiloUpdate::kTestImageNotice));
  Show(view, Part::Bridge, BridgeText(s));
  const bool bridgeReady = s.bridge == BridgeStatus::Ready;

  switch (s.stage) {
    case Stage::Idle:
      Show(view, Part::Safety, TiloUpdate::SafetyParagraph());
      Show(view, Part::Button, "Update");
      view.buttonEnabled = bridgeReady;
      break;
    // The button stays visible but disabled, since buttonEnabled is false in a new view and is not
    // set here.
    case Stage::Running:
      Show(view, Part::Progress, {});
      view.percent = s.percent;
      Show(view, Part::Phase, PhaseText(s));
      Show(view, Part::TimeLeft, "About " + DurationText(s.left) + " left.");
      Show(view, Part::Caution, "Do not disconnect the unit.");
      if (s.closeRefused) {
        Show(view, Part::Notice, "The window cannot be closed while the unit is being programmed: "
                                 "stopped now, it would be left without firmware. The update ends in about " +
                                     DurationText(s.left) + ".");
      }
      Show(view, Part::Button, "Update");
      break;
    case Stage::Completed:
      Show(view, Part::Progress, {});
      view.percent = 100;
      DescribeResult(s, view);
      Show(view, Part::Button, "Close");
      view.buttonEnabled = true;
      break;
    case Stage::Failed:
      Show(view, Part::Safety, TiloUpdate::SafetyParagraph());
      // The bar stays at the per-cent where the run stopped. A run that could not start shows no
      // bar.
      if (s.failure) {
        Show(view, Part::Progress, {});
        view.percent = s.percent;
      }
      DescribeResult(s, view);
      Show(view, Part::Button, "Update again");
      view.buttonEnabled = bridgeReady;
      break;
  }
  return view;
}

}  // namespace TiloWindow
