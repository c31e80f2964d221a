// The seam's results by name in test failures.
#pragma once

#include <ostream>

#include "Platform.h"

namespace VexoLib::platform {

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the enums they print. They turn a failed comparison into an enumerator's name, and
// a value outside the listed cases prints nothing.
inline void PrintTo(TransferResult result, std::ostream* out) {
  switch (result) {
    case TransferResult::Done: *out << "Done"; return;
    case TransferResult::FailedAtOnce: *out << "FailedAtOnce"; return;
    case TransferResult::Ended: *out << "Ended"; return;
    case TransferResult::TimedOut: *out << "TimedOut"; return;
  }
}

// A new enumerator needs its own case here, or its failures show empty text.
inline void PrintTo(HidOpenError error, std::ostream* out) {
  switch (error) {
    case HidOpenError::None: *out << "None"; return;
    case HidOpenError::NotFound: *out << "NotFound"; return;
    case HidOpenError::Gone: *out << "Gone"; return;
    case HidOpenError::Denied: *out << "Denied"; return;
    case HidOpenError::Busy: *out << "Busy"; return;
    case HidOpenError::Failed: *out << "Failed"; return;
  }
}

}  // namespace VexoLib::platform
