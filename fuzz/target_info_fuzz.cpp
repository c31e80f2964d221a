// Init's target-information query against a Vexo device whose answer and transport are
// chosen by the fuzzer through the emulator's settings: the answer code, the version and
// run-mode bytes, no answer at all, answer and write latencies around the 10 s waits, writes
// that never complete, writes and reads that fail at once, refused opens. Init must reach the
// attach decision the rules give, within its time-outs, and leave no handle or event open.
#include <cstdint>
#include <memory>
#include <string>

#include "DeviceOps.h"
#include "FuzzInput.h"
#include "SimWorld.h"
#include "VexoBridge.h"
#include "vexolib/VexoDevice.h"

namespace {

using VexoFuzz::FuzzInput;
using namespace VexoLib;

constexpr std::uint32_t kWaitMs = 10000;

// Latencies near the waits matter most; a latency of exactly the wait may go either way.
std::uint32_t Latency(FuzzInput& in) {
  switch (in.Byte() % 4) {
    case 0: return 0;
    case 1: return in.Range(0, 50);
    case 2: return kWaitMs - 20 + in.Range(0, 40);
    default: return in.Range(0, 3 * kWaitMs);
  }
}

// How a transfer of the device goes: 0 as asked, kNeverEnds under way until cancelled, any
// other value failed at once.
constexpr std::uint32_t kNeverEnds = 997;
std::uint32_t ErrorCode(FuzzInput& in) {
  constexpr std::uint32_t kCodes[] = {0, 0, 0, 0, 5, 31, kNeverEnds, 1167};
  return kCodes[in.Byte() % std::size(kCodes)];
}

emulator::OpenRefusal Refusal(std::uint32_t code) {
  constexpr emulator::OpenRefusal kRefusals[] = {
      emulator::OpenRefusal::Denied, emulator::OpenRefusal::NotFound,
      emulator::OpenRefusal::Gone, emulator::OpenRefusal::Failed};
  return kRefusals[code % std::size(kRefusals)];
}

enum class Verdict { Attached, CannotOpen, Unusable, EitherUnusableOrAttached };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  auto vexo = std::make_shared<emulator::VexoBridge>();
  auto& settings = vexo->settings;
  for (auto& part : settings.version) part = in.Byte();
  settings.runMode = in.Byte() % 4 == 0 ? in.Byte() : 0;
  settings.answerCode = in.Byte() % 4 == 0 ? in.Byte() : 0xCC;
  const std::uint8_t faults = in.Byte();
  settings.silent = (faults & 0x07) == 0x07;
  auto& transport = vexo->transport;
  transport.refuseOpenForWriting = (faults & 0x18) == 0x18;
  transport.refuseOpenForReading = (faults & 0x60) == 0x60;
  transport.refusal = Refusal(in.Bool() ? 0 : in.U32());
  transport.writesNeverComplete = (faults & 0x80) != 0 && in.Byte() % 4 == 0;
  transport.answerLatencyMs = Latency(in);
  transport.writeLatencyMs = Latency(in);
  const std::uint32_t writeCode = ErrorCode(in);
  const std::uint32_t readCode = ErrorCode(in);
  if (writeCode == kNeverEnds) {
    transport.writesNeverComplete = true;
  } else {
    transport.writeError = writeCode;
  }
  const bool readNeverEnds = readCode == kNeverEnds;
  if (!readNeverEnds) transport.readError = readCode;

  // The rules, in the order the query meets them.
  const bool refused = transport.refuseOpenForWriting || transport.refuseOpenForReading;
  const std::uint32_t writeDone = transport.writeLatencyMs;
  const std::uint32_t answerAt = transport.answerLatencyMs;
  Verdict verdict = Verdict::Attached;
  if (refused) {
    verdict = Verdict::CannotOpen;
  } else if (transport.writeError != 0 || transport.writesNeverComplete ||
             transport.readError != 0 || readNeverEnds || settings.silent || writeDone > kWaitMs ||
             answerAt > writeDone + kWaitMs) {
    verdict = Verdict::Unusable;
  } else if (writeDone == kWaitMs || answerAt == writeDone + kWaitMs) {
    verdict = Verdict::EitherUnusableOrAttached;
  }
  const bool mayAnswer = verdict == Verdict::Attached || verdict == Verdict::EitherUnusableOrAttached;
  const bool surelyAnswers = verdict == Verdict::Attached;
  const bool inApplication = settings.answerCode == 0xCC && settings.runMode == 0;
  if (mayAnswer && !inApplication) verdict = Verdict::Unusable;
  const std::string version = std::to_string(settings.version[0]) + "." +
                              std::to_string(settings.version[1]) + "." +
                              std::to_string(settings.version[2]) + "." +
                              std::to_string(settings.version[3]);

  // A read that never ends is a bridge that never answers.
  if (readNeverEnds) settings.silent = true;

  {
    sim::World world;
    world.PlugVexo(vexo);
    {
      VexoDevice device;
      const bool attached = device.Init(kVexoDeviceId, nullptr);
      // Two waits of 10 s at most, and the device's latencies are within the fuzzed range.
      FUZZ_CHECK(world.NowMs() <= 2 * kWaitMs + 100);
      const std::int32_t error = device.DeviceLastError();
      switch (verdict) {
        case Verdict::Attached:
          FUZZ_CHECK(attached && error == 0);
          break;
        case Verdict::CannotOpen:
          FUZZ_CHECK(!attached && error == 2);
          break;
        case Verdict::Unusable:
          FUZZ_CHECK(!attached && error == 6);
          break;
        case Verdict::EitherUnusableOrAttached:
          FUZZ_CHECK(attached ? error == 0 : error == 6);
          break;
      }
      // An answer with the code 0xCC gives the version and the run mode; anything else leaves
      // them as Init set them.
      const auto& d = DeviceAccess::Of(device);
      const bool tookAnswer = d.RunMode != -1;
      FUZZ_CHECK(tookAnswer == !device.FirmwareVersion().empty());
      if (tookAnswer) {
        FUZZ_CHECK(mayAnswer && settings.answerCode == 0xCC);
        FUZZ_CHECK(d.RunMode == settings.runMode && device.FirmwareVersion() == version);
      } else {
        FUZZ_CHECK(!attached);
        FUZZ_CHECK(!(surelyAnswers && settings.answerCode == 0xCC));
      }
      device.Final();
    }
    FUZZ_CHECK(world.OpenDevices() == 0);
    FUZZ_CHECK(world.OpenEvents() == 0);
  }
  return 0;
}
