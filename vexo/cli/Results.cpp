/*
 * Maps each Result to the exit code for the shell and to the word for the JSON documents. Neither
 * switch has a default, so a compiler that warns about unhandled enumerators can point at both
 * when a Result is added.
 */
#include "Results.h"

namespace Vexo {

int ExitCodeOf(Result result) {
  switch (result) {
    case Result::Ok:
      return 0;
    case Result::Error:
      return 1;
    case Result::Usage:
      return 2;
    case Result::NoBridge:
      return 3;
    case Result::OtherRunMode:
      return 4;
    // Both end with 5, so a script that must tell them apart needs the word, "cannot-open" or
    // "in-use".
    case Result::CannotOpen:
    case Result::InUse:
      return 5;
    case Result::NoAnswer:
      return 6;
    case Result::BadFile:
      return 7;
    case Result::RunFailed:
      return 8;
    case Result::Interrupted:
    case Result::Declined:
      return 9;
    case Result::SeveralBridges:
      return 10;
  }
  // Reached only by a value outside the enumerators, which then counts as Error; WordOf falls back
  // the same way.
  return 1;
}

const char* WordOf(Result result) {
  switch (result) {
    case Result::Ok:
      return "ok";
    case Result::Error:
      return "error";
    case Result::Usage:
      return "usage";
    case Result::NoBridge:
      return "no-bridge";
    case Result::OtherRunMode:
      return "other-run-mode";
    case Result::CannotOpen:
      return "cannot-open";
    case Result::InUse:
      return "in-use";
    case Result::NoAnswer:
      return "no-answer";
    case Result::BadFile:
      return "bad-file";
    case Result::RunFailed:
      return "run-failed";
    case Result::Interrupted:
      return "interrupted";
    case Result::Declined:
      return "declined";
    case Result::SeveralBridges:
      return "several-bridges";
  }
  return "error";
}

}  // namespace Vexo
