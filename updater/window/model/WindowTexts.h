// Every text of the windowed updater, in one place for both windows: what each part of the
// window says in each state, and which parts are shown.
#pragma once

#include "UpdaterState.h"
#include "WindowView.h"

namespace TiloWindow {

WindowView Describe(const UpdaterState& state);

// The notice, on standard error, for an interruption of the process while the unit is
// programmed, with `left` of the run still to go.
std::string InterruptNotice(std::chrono::milliseconds left);

// The words that start a failed run again, in the next step of a failure.
inline constexpr const char* kAgainWords = "press Update again";

}  // namespace TiloWindow
