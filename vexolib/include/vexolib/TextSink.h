// Where a device object's text goes. Without a sink: the loader's parse-error line to standard
// output and the programming run's diagnostic lines to the debugger output channel
// (OutputDebugString on Windows, syslog at debug level elsewhere). A host that keeps standard
// output for itself (a JSON document) or shows the lines in its own window gives the device
// object a sink (VexoDevice::SetTextSink), which then gets them instead.
//
// A sink belongs to one device object, not to the process: a host with several bridges tells
// each one's lines apart, and the process-wide channels stay as they are for the others.
#pragma once

#include <functional>
#include <string_view>

namespace VexoLib {

enum class TextKind {
  ParseError,  // the loader's one line about a record it could not read, its line break included
  Diagnostic,  // a diagnostic text of the programming run, as the debugger channel gets it
               // ("\nUPDATE STARTED\n", "0x2000\n", "ERASE DEVICE READ TIMEOUT\n", ...)
};

// Called on the host's thread for ParseError and on the run's own thread for Diagnostic, one
// text at a time; it must not call back into the device object. What it throws is dropped.
using TextSink = std::function<void(TextKind kind, std::string_view text)>;

}  // namespace VexoLib
