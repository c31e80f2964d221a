// Where a programming run's diagnostic texts go: the host's sink when it gave one, else the
// debugger output channel.
#pragma once

#include <memory>

#include "../../platform/Platform.h"
#include "vexolib/TextSink.h"

namespace VexoLib::programming {

class Diagnostics {
 public:
  explicit Diagnostics(std::shared_ptr<const TextSink> sink) : sink_(std::move(sink)) {}

  void operator()(const char* text) const {
    if (!sink_ || !*sink_) {
      platform::WriteDebugText(text);
      return;
    }
    try {
      (*sink_)(TextKind::Diagnostic, text);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a sink that throws loses its line, not the run
    }
  }

 private:
  std::shared_ptr<const TextSink> sink_;
};

}  // namespace VexoLib::programming
