// vexo send: one 64-byte message to the bridge and its answer, through a blocking read request.
#include <memory>
#include <numeric>

#include "Attach.h"
#include "Commands.h"
#include "output/HexBytes.h"

namespace Vexo {

namespace {

constexpr std::size_t kMessageSize = 64;

// A blocking read gives up when its wait is over, before the thread would have told "no
// answer" itself: both mean that no answer came within the wait.
const char* OutcomeWord(std::int32_t outcome) {
  switch (outcome) {
    case VexoLib::kReadAnswered:
      return "answered";
    case VexoLib::kReadNotSent:
      return "not-sent";
    default:
      return "no-answer";
  }
}

}  // namespace

int Send(const Invocation& inv, Report& report) {
  const std::string text = std::accumulate(inv.bytes.begin(), inv.bytes.end(), std::string(),
                                           [](std::string all, const std::string& part) {
                                             return std::move(all) + part + " ";
                                           });
  auto bytes = ParseHexBytes(text);
  if (!bytes || bytes->size() > kMessageSize) {
    return report.End(Result::Usage,
                      "HEXBYTES must be 1 to 64 bytes, each two hexadecimal digits: \"" + text.substr(0, text.size() - 1) + "\"");
  }
  bytes->resize(kMessageSize, 0);
  report.Set("sent", HexDigits(*bytes));

  VexoLib::VexoDevice device;
  const FinalOnExit final(device);
  int exitCode = 0;
  const auto bridge = Attach(device, inv, report, exitCode);
  if (!bridge) return exitCode;

  device.WR_PACKET(std::make_shared<std::vector<std::uint8_t>>(*bytes));
  device.ReadRequest(true);
  const std::int32_t outcome = device.ReadRequestOutcome();
  report.Set("outcome", OutcomeWord(outcome));
  report.Say("sent to " + bridge->path + ":\n" + HexRows(*bytes));
  if (outcome != VexoLib::kReadAnswered) {
    report.Set("answer", nullptr);
    return report.End(Result::NoAnswer, outcome == VexoLib::kReadNotSent
                                            ? "the message did not go out to " + bridge->path
                                            : "no answer came from " + bridge->path +
                                                  " within 60 s");
  }
  const auto rd = device.RD_PACKET();
  const std::vector<std::uint8_t> answer(rd->begin(), rd->begin() + kMessageSize);
  report.Set("answer", HexDigits(answer));
  report.Say("answer:\n" + HexRows(answer));
  return report.End(Result::Ok);
}

}  // namespace Vexo
