// One command of the programming run and the answer to it, through the run's own handles:
// a synchronous write handle and an overlapped read handle with an automatic-reset event.
#pragma once

#include <string>

#include "../io/Transfer.h"
#include "RunControl.h"

namespace VexoLib::programming {

// The diagnostic lines of one kind of command.
struct ExchangeTexts {
  const char* readError;
  const char* timeout;
  const char* wrongAnswer;
};

enum class ExchangeResult { Answered, Failed, Abandoned };

class RunIo {
 public:
  // Opens the path for writing and for reading; neither open is tested here: a handle that
  // did not open shows as a failed write or read later.
  RunIo(const std::u16string& path, RunControl& control);
  ~RunIo();  // cancels what is under way, then closes the event and the handles
  RunIo(const RunIo&) = delete;
  RunIo& operator=(const RunIo&) = delete;

  [[nodiscard]] bool HasEvent() const { return reading_.HasEvent(); }

  ExchangeResult Exchange(const Report& command, const ExchangeTexts& texts);

 private:
  RunControl& control_;
  DeviceHandle write_;
  DeviceHandle read_;
  OverlappedTransfer reading_;  // after the handles: it ends before they close
};

}  // namespace VexoLib::programming
