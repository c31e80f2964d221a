#include <exception>

#include <vexolib/Trace.h>

#include "CommandTable.h"
#include "Commands.h"

namespace Vexo {

int RunCommand(const Invocation& inv, ToolIo& io) {
  const CommandSpec& spec = SpecOf(inv.command);
  Report report(io, inv.json ? spec.jsonForm : Report::Form::Text, spec.name, inv.quiet);
  // A trace that cannot be written is said, and the command goes on without it.
  std::string why;
  if (!inv.trace.empty() && !VexoLib::StartTrace(inv.trace, std::string("vexo ") + spec.name, &why)) {
    io.err << "vexo: cannot write the trace " << inv.trace << ": " << why << "; nothing is recorded\n" << std::flush;
  }
  struct StopTraceAtEnd {
    explicit StopTraceAtEnd(bool a) : active(a) {}
    bool active;
    StopTraceAtEnd(const StopTraceAtEnd&) = delete;
    StopTraceAtEnd& operator=(const StopTraceAtEnd&) = delete;
    StopTraceAtEnd(StopTraceAtEnd&&) = delete;
    StopTraceAtEnd& operator=(StopTraceAtEnd&&) = delete;
    ~StopTraceAtEnd() {
      if (active) VexoLib::StopTrace();
    }
  } stopTrace{!inv.trace.empty()};
  try {
    return spec.run(inv, io, report);
  } catch (const std::exception& e) {
    return report.End(Result::Error, e.what());
  } catch (...) {
    return report.End(Result::Error, "unknown error");
  }
}

// What the command wrote must have reached standard output: a result its reader never got (a
// full disk, a device that takes nothing) is no success, whatever the command found.
int OutputChecked(ToolIo& io, int exitCode) {
  if (io.out.flush()) return exitCode;
  const std::string why = io.outFailure();
  io.err << "vexo: cannot write to standard output" << (why.empty() ? "" : ": " + why) << '\n'
         << std::flush;
  return ExitCodeOf(Result::Error);
}

int Main(int argc, const char* const* argv, ToolIo& io) {
  const auto read = ReadCommandLine(argc, argv, io.out, io.err);
  if (const int* code = std::get_if<int>(&read)) return OutputChecked(io, *code);
  return OutputChecked(io, RunCommand(std::get<Invocation>(read), io));
}

}  // namespace Vexo
