// One blocking WriteRequest or ReadRequest with a WR_PACKET of fuzzed content and length
// (shorter than 64 too), against a bridge whose answer the fuzzer replaces through the
// emulator's answer override (any content and length, cut or zero-filled to one report; no
// answer or several), with silence, latencies around the waits, writes that never complete,
// and transfers and opens that fail at once. The start code and the result field must be the
// ones the timeline gives, RD_PACKET must hold the answer's bytes 1 to 64 after an answer and
// be untouched otherwise, element 64 always untouched, an abandoned thread must
// store nothing however long it goes on, and a plain read after it must work as on a fresh
// device. Nothing may be left open.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Codes.h"
#include "DeviceOps.h"
#include "FuzzInput.h"
#include "SimWorld.h"
#include "VexoBridge.h"
#include "vexolib/VexoDevice.h"

namespace {

using VexoFuzz::FuzzInput;
using namespace VexoLib;
using emulator::Report;

constexpr std::uint32_t kWriteWaitMs = 10000;
constexpr std::uint32_t kReadWaitMs = 60000;
constexpr std::uint32_t kAbandonedEndMs = 1000;
constexpr std::uint32_t kPending = 997;  // a start that stays under way and never ends

std::uint32_t Latency(FuzzInput& in) {
  switch (in.Byte() % 5) {
    case 0: return 0;
    case 1: return in.Range(0, 50);
    case 2: return kWriteWaitMs - 20 + in.Range(0, 40);
    case 3: return kReadWaitMs - 20 + in.Range(0, 40);
    default: return in.Range(0, 3 * kReadWaitMs / 2) * 2;
  }
}

emulator::OpenRefusal Refusal(std::uint32_t code) {
  constexpr emulator::OpenRefusal kRefusals[] = {
      emulator::OpenRefusal::Denied, emulator::OpenRefusal::NotFound,
      emulator::OpenRefusal::Gone, emulator::OpenRefusal::Failed};
  return kRefusals[code % std::size(kRefusals)];
}

std::uint32_t ErrorCode(FuzzInput& in) {
  constexpr std::uint32_t kCodes[] = {0, 0, 0, 0, 5, 31, kPending, 1167};
  return kCodes[in.Byte() % std::size(kCodes)];
}

// What may come of the exchange: the start code, the result field, and for result 1 the
// report whose bytes 1 to 64 reach RD_PACKET. Several when two events fall on one instant.
struct Outcome {
  std::int32_t code;
  std::uint8_t field;
  std::optional<Report> delivered;
};

// Against the timeline: the request goes out at 0 and its write ends at `writeDone` (never
// when unset); the first answer arrives at `answerAt` (never when unset). The starter waits
// `wait` for the thread; each wait of the thread ends strictly after the starter's, so the
// starter's abandonment always decides an exchange that is late.
std::vector<Outcome> Possible(bool read, const emulator::Transport& t, bool silent,
                              const std::optional<Report>& answer) {
  const std::uint32_t wait = read ? kReadWaitMs : kWriteWaitMs;
  const std::uint8_t abandoned = read ? 4 : 3;
  const std::uint8_t notSent = read ? 3 : 2;
  const std::optional<Report> none;
  const Outcome gaveUp{-1, abandoned, none};

  const bool opensFail = t.refuseOpenForWriting || (read && t.refuseOpenForReading);
  const bool writeFails = t.writeError != 0;
  if (opensFail || writeFails) return {{0, notSent, none}};
  const bool writeNever = t.writesNeverComplete;
  const std::uint32_t writeDone = t.writeLatencyMs;
  if (writeNever || writeDone > wait) return {gaveUp};
  std::vector<Outcome> may;
  if (writeDone == wait) may.push_back(gaveUp);
  if (!read) {
    may.push_back({0, 1, none});
    return may;
  }

  if (t.readError != 0) {
    may.push_back({0, 2, none});
    return may;
  }
  // The read starts when the write ends; an answer that came earlier waits for it.
  const bool answers = answer && !silent;
  const std::uint32_t readDone = answers ? std::max(writeDone, t.answerLatencyMs) : 0;
  if (answers && readDone <= wait) {
    may.push_back({0, 1, answer});
    // An answer on the very instant the starter's wait ends may be stored just before the
    // starter gives up and marks the exchange abandoned.
    if (readDone == wait) may.push_back({-1, abandoned, answer});
  }
  if (!answers || readDone >= wait) may.push_back(gaveUp);
  return may;
}

bool SameRd(const std::vector<std::uint8_t>& rd, const Report& delivered) {
  return std::equal(delivered.begin() + 1, delivered.end(), rd.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  auto vexo = std::make_shared<emulator::VexoBridge>();
  for (auto& part : vexo->settings.version) part = in.Byte();
  const bool read = in.Bool();

  std::optional<std::vector<std::uint8_t>> ownArray;
  std::vector<std::uint8_t> content;
  if (in.Bool()) {
    ownArray = in.Bytes(80);
  } else {
    content = in.Bytes(65);
  }
  std::optional<std::vector<std::vector<std::uint8_t>>> given;
  if (in.Byte() % 4 != 0) {
    given.emplace();
    const std::size_t n = in.Byte() % 3;
    for (std::size_t i = 0; i < n; ++i) given->push_back(in.Bytes(80));
  }
  emulator::Transport transport;
  const std::uint8_t faults = in.Byte();
  bool silent = (faults & 0x07) == 0x07;
  transport.refuseOpenForWriting = (faults & 0x18) == 0x18;
  transport.refuseOpenForReading = (faults & 0x60) == 0x60;
  transport.refusal = Refusal(in.Bool() ? 0 : in.U32());
  transport.writesNeverComplete = (faults & 0x80) != 0 && in.Byte() % 4 == 0;
  transport.answerLatencyMs = Latency(in);
  transport.writeLatencyMs = Latency(in);
  const std::uint32_t writeCode = ErrorCode(in);
  const std::uint32_t readCode = ErrorCode(in);
  if (writeCode == kPending) {
    transport.writesNeverComplete = true;
  } else {
    transport.writeError = writeCode;
  }
  // A read that never ends is a bridge that never answers.
  if (readCode == kPending) {
    silent = true;
  } else {
    transport.readError = readCode;
  }
  const std::uint8_t sentinel = in.Byte();

  {
    sim::World world;
    world.PlugVexo(vexo);
    {
      VexoDevice device;
      FUZZ_CHECK(device.Init(kVexoDeviceId, nullptr));
      auto& d = DeviceAccess::Of(device);
      // Without the worker the result fields keep what the exchange stored.
      d.SysManager->CancelAsync();
      world.Sleep(200);

      auto wr = device.WR_PACKET();
      if (ownArray) {
        wr = std::make_shared<std::vector<std::uint8_t>>(*ownArray);
        device.WR_PACKET(wr);
      } else {
        std::copy(content.begin(), content.end(), wr->begin());
      }
      Report request{};
      std::copy_n(wr->begin(), std::min<std::size_t>(wr->size(), 64), request.begin() + 1);
      auto rd = device.RD_PACKET();
      std::fill_n(rd->begin(), 64, sentinel);

      // The bridge's own first answer, from a bridge in the same state that has not been
      // told to answer otherwise.
      emulator::VexoBridge shadow;
      shadow.settings.version = vexo->settings.version;
      const auto own = shadow.Handle(request);
      std::optional<Report> answer;
      if (given) {
        if (!given->empty()) answer = emulator::ReportOf(given->front());
      } else if (!own.empty()) {
        answer = own.front();
      }
      const auto possible = Possible(read, transport, silent, answer);

      vexo->transport = transport;
      vexo->settings.silent = silent;
      if (given) vexo->settings.answerOverride = [given](const Report&) { return given; };
      const std::size_t receivedBefore = vexo->Received().size();

      const auto start = world.NowMs();
      const std::int32_t code = read ? device.ReadRequest(true) : device.WriteRequest(true);
      const auto elapsed = world.NowMs() - start;
      const std::uint8_t field = read ? d.ReadRequestThreadResults : d.WriteRequestThreadResults;
      FUZZ_CHECK(elapsed <= (read ? kReadWaitMs : kWriteWaitMs) + kAbandonedEndMs);
      const bool untouched =
          std::all_of(rd->begin(), rd->begin() + 64, [&](auto b) { return b == sentinel; });
      FUZZ_CHECK(std::any_of(possible.begin(), possible.end(), [&](const Outcome& o) {
        return o.code == code && o.field == field &&
               (o.delivered ? SameRd(*rd, *o.delivered) : untouched);
      }));
      FUZZ_CHECK((*rd)[64] == 0);
      if (vexo->Received().size() > receivedBefore) FUZZ_CHECK(vexo->Received().back() == request);

      // An abandoned thread stores nothing, however long it goes on: a transfer that its
      // cancel does not reach keeps it until its own wait ends.
      const std::vector<std::uint8_t> rdAfter = *rd;
      world.Sleep(3 * kReadWaitMs);
      FUZZ_CHECK(field == (read ? d.ReadRequestThreadResults : d.WriteRequestThreadResults));
      FUZZ_CHECK(*rd == rdAfter);
      FUZZ_CHECK(!device.IsBusy());

      // The device then exchanges as if nothing had happened.
      vexo->transport = {};
      vexo->settings.silent = false;
      vexo->settings.answerOverride = nullptr;
      auto plain = std::make_shared<std::vector<std::uint8_t>>(64);
      for (std::size_t i = 0; i < plain->size(); ++i) (*plain)[i] = static_cast<std::uint8_t>(0x37 + i);
      device.WR_PACKET(plain);
      FUZZ_CHECK(device.ReadRequest(true) == VexoLib::codes::kStarted);
      FUZZ_CHECK(d.ReadRequestThreadResults == VexoLib::codes::kReadEnded);
      FUZZ_CHECK(std::equal(plain->begin(), plain->end(), rd->begin()));
      FUZZ_CHECK(!device.IsBusy());
      device.Final();
    }
    FUZZ_CHECK(world.OpenDevices() == 0);
    FUZZ_CHECK(world.OpenEvents() == 0);
  }
  return 0;
}
