#include "RunIo.h"

#include "../Codes.h"

namespace VexoLib::programming {

using platform::HidAccess;
using platform::HidUse;
using platform::TransferResult;

RunIo::RunIo(const std::string& path, Run& run, const Diagnostics& say)
    : run_(run),
      say_(say),
      write_(hid::Open(path, HidAccess::Write, HidUse::BlockingWrites).device),
      read_(hid::Open(path, HidAccess::Read, HidUse::Transfers).device) {
  if (write_) run_.Track(write_->Platform());
  if (read_) run_.Track(read_->Platform());
}

RunIo::~RunIo() {
  // No cancel from an abandoning thread may reach a handle once it begins to close.
  if (read_) run_.Untrack(read_->Platform());
  if (write_) run_.Untrack(write_->Platform());
}

FrameResult RunIo::Send(const Report& frame, const FrameTexts& texts) {
  // The write waits as long as the device takes and its result is not tested: a lost frame
  // shows as a missing or wrong answer.
  if (run_.Abandoned()) return FrameResult::Abandoned;
  if (write_) write_->Write(frame, platform::kForever);
  if (run_.Abandoned()) return FrameResult::Abandoned;

  const TransferResult read =
      read_ ? read_->Read(answer_, codes::kAnswerWaitMs) : TransferResult::FailedAtOnce;
  if (run_.Abandoned()) return FrameResult::Abandoned;
  switch (read) {
    case TransferResult::FailedAtOnce:
      say_(texts.readError);
      return FrameResult::Gone;
    case TransferResult::TimedOut:
      say_(texts.timeout);
      return FrameResult::NoAnswer;
    case TransferResult::Done:
    case TransferResult::Ended:  // ended without a report: the answer is examined as it is
      break;
  }
  if (!AnswerFits(answer_, frame)) {
    say_(texts.wrongAnswer);
    // A read that ended without its report found the device gone; the line says what the
    // answer it examined looked like.
    return read == TransferResult::Ended ? FrameResult::Gone : FrameResult::WrongAnswer;
  }
  return FrameResult::Answered;
}

}  // namespace VexoLib::programming
