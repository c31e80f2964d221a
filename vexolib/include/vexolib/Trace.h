// A recording of everything the library says to the HID devices and what they answer: a trace,
// to send with a report of an update that failed on real hardware and to replay on the
// emulated bridge as a test (README, docs/trace-format.md). One per process, at the seam, so
// every host gets it without code of its own: a host calls StartTrace, or sets the environment
// variable VEXO_TRACE=FILE before the library's first HID call.
//
// A trace never changes what is sent or when, and never fails an operation: a file that cannot
// be written is said once on standard error and the recording stops. Each line is flushed as it
// is written, so that a crash keeps what happened up to it.
#pragma once

#include <string>

#include "Export.h"

namespace VexoLib {

// Starts recording to `path` (made anew), its header naming `program`; false, with why in
// `why`, when it cannot. A trace under way is ended first.
VEXOLIB_API bool StartTrace(const std::string& path, const std::string& program, std::string* why = nullptr);
// Ends the recording; nothing when none is under way.
VEXOLIB_API void StopTrace();
// A fact of the host's in the trace ({"event": "note", "name", "value"}): the image's SHA-256,
// say. Nothing when no trace is under way.
VEXOLIB_API void TraceNote(const std::string& name, const std::string& value);

}  // namespace VexoLib
