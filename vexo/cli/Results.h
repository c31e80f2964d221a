// How a command ends: one word for the JSON documents and one exit code for the shell. Several
// endings may share a code; the README and the man page list them.
#pragma once

namespace Vexo {

enum class Result {
  Ok,            // 0
  Error,         // 1: anything unforeseen (the system's device list cannot be read, ...)
  Usage,         // 2: the command line is wrong
  NoBridge,      // 3: no interface matches the identifier
  OtherRunMode,  // 4: the bridge answers in another run mode
  CannotOpen,    // 5: the bridge cannot be opened ...
  InUse,         // 5: ... or another program's update holds it
  NoAnswer,      // 6: the bridge does not answer
  BadFile,       // 7: the HEX file cannot be read, does not load, or puts nothing in the region
  RunFailed,     // 8: the programming run did not complete
  Interrupted,   // 9: Ctrl-C before the run began: nothing was sent
  Declined,      // 9: the confirmation was not given: nothing was sent
  SeveralBridges,  // 10: more than one bridge matches and none was chosen: nothing was sent
};

int ExitCodeOf(Result result);
// "ok", "error", "usage", "no-bridge", "other-run-mode", "cannot-open", "in-use", "no-answer",
// "bad-file", "run-failed", "interrupted", "declined", "several-bridges".
const char* WordOf(Result result);

}  // namespace Vexo
