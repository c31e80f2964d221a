#include "Exchange.h"

#include "Commands.h"

namespace VexoLib::programming {

using namespace platform;

namespace {
constexpr DWORD kAnswerWaitMs = 8000;
}  // namespace

RunIo::RunIo(const std::u16string& path, RunControl& control)
    : control_(control),
      write_(DeviceHandle::Open(path, GENERIC_WRITE, 0)),
      read_(DeviceHandle::Open(path, GENERIC_READ, FILE_FLAG_OVERLAPPED)),
      reading_(read_, /*manualReset=*/false) {
  control_.Track(write_.Get(), read_.Get());
}

RunIo::~RunIo() {
  // No cancel from an abandoning thread may reach the handles once they begin to close; the
  // read transfer then cancels and awaits itself before its buffer and event go.
  control_.Untrack();
}

ExchangeResult RunIo::Exchange(const Report& command, const ExchangeTexts& texts) {
  // The write is synchronous and its result is not tested: a lost command shows as a missing
  // or wrong answer.
  if (control_.Abandoned()) return ExchangeResult::Abandoned;
  DWORD written = 0;
  WriteFile(write_.Get(), command.data(), kReportSize, &written, nullptr);
  if (control_.Abandoned()) return ExchangeResult::Abandoned;

  const TransferStart start = reading_.StartRead();
  if (start == TransferStart::Failed) {
    if (control_.Abandoned()) return ExchangeResult::Abandoned;
    OutputDebugStringA(texts.readError);
    return ExchangeResult::Failed;
  }
  if (start == TransferStart::Pending && !reading_.Wait(kAnswerWaitMs)) {
    if (control_.Abandoned()) return ExchangeResult::Abandoned;
    OutputDebugStringA(texts.timeout);
    return ExchangeResult::Failed;
  }
  reading_.Collect(/*wait=*/false);
  // An abandonment cancels the read, which then ends with the buffer as it was.
  if (control_.Abandoned()) return ExchangeResult::Abandoned;

  if (!AnswerFits(reading_.Buffer(), command)) {
    OutputDebugStringA(texts.wrongAnswer);
    return ExchangeResult::Failed;
  }
  return ExchangeResult::Answered;
}

}  // namespace VexoLib::programming
