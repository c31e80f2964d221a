// One frame of the programming run and the unit's answer to it, through the run's own
// handles: one that writes each frame as long as the device takes, one that reads answers.
#pragma once

#include <memory>
#include <string>

#include "../../platform/Platform.h"
#include "../hid/TracedHid.h"
#include "../runs/Run.h"
#include "Diagnostics.h"
#include "Frames.h"

namespace VexoLib::programming {

// The diagnostic lines of one kind of frame.
struct FrameTexts {
  const char* readError;
  const char* timeout;
  const char* wrongAnswer;
};

// How one frame went. A failure is told in its diagnostic line (the Part's words) and, for the
// run's report, by its kind.
enum class FrameResult {
  Answered,
  Gone,         // the read failed at once, or ended without a report and what is there does not fit
  NoAnswer,     // no answer in time
  WrongAnswer,  // an answer came that does not fit the frame
  Abandoned,
};

class RunIo {
 public:
  // Opens the path for writing and for reading; neither open is tested here: a handle that
  // did not open shows as a failed write or read later.
  RunIo(const std::string& path, Run& run, const Diagnostics& say);
  ~RunIo();  // untracks the handles, then closes them
  RunIo(const RunIo&) = delete;
  RunIo& operator=(const RunIo&) = delete;

  FrameResult Send(const Report& frame, const FrameTexts& texts);
  // The last answer read: after WrongAnswer, the one that did not fit.
  [[nodiscard]] const Report& Answer() const { return answer_; }

 private:
  Run& run_;
  const Diagnostics& say_;
  std::unique_ptr<hid::Device> write_;
  std::unique_ptr<hid::Device> read_;
  // Zero-filled when the run starts and not cleared between reads: a read that ends without a
  // report leaves the previous answer, which then fails the check.
  Report answer_{};
};

}  // namespace VexoLib::programming
