// A blocking programming run against a Tilo unit whose answers to chosen frames are replaced by
// the fuzzer's bytes through the emulator's answer overrides: any content, any length (the
// simulated platform delivers one 65-byte report, so bytes past the 65th are cut and missing
// ones are 0), no answer at all or several answers to one frame. The image is one to three
// short records, so that a run sends only a few frames. The outcome, the closing diagnostic,
// the frames sent and the virtual time taken must be the ones a replay of the frames through
// a second unit with the same overrides gives; nothing may be left open.
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DeviceOps.h"
#include "FuzzInput.h"
#include "SimWorld.h"
#include "TiloUnit.h"
#include "VexoBridge.h"
#include "vexolib/VexoDevice.h"

namespace {

using VexoFuzz::FuzzInput;
using namespace VexoLib;
using emulator::Report;
using emulator::TiloUnit;

constexpr std::uint64_t kModePauseMs = 5000;  // after the update request and the erase
constexpr std::uint64_t kPacketPauseMs = 50;  // after every other answered frame
constexpr std::uint64_t kAnswerWaitMs = 8000;
constexpr std::uint32_t kImageStart = 0x4000;  // the region's first unit address, in bytes
constexpr std::uint32_t kImageBytes = 0x24000;
constexpr std::size_t kMaxOverriddenFrame = 12;

constexpr std::uint8_t kUpdateRequest = 0x59;
constexpr std::uint8_t kErase = 0x01;
constexpr std::uint8_t kProgram = 0x0A;

std::string Record(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body{static_cast<std::uint8_t>(data.size()),
                                 static_cast<std::uint8_t>(address >> 8U),
                                 static_cast<std::uint8_t>(address & 0xFFU), type};
  body.insert(body.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (const auto b : body) sum = static_cast<std::uint8_t>(sum + b);
  body.push_back(static_cast<std::uint8_t>(0x100U - sum));
  std::string line = ":";
  for (const auto b : body) {
    std::array<char, 3> digits{};
    std::snprintf(digits.data(), digits.size(), "%02X", b);
    line += digits.data();
  }
  return line;
}

// One to three data records inside the region, each of one to eight bytes.
std::vector<std::string> Image(FuzzInput& in) {
  std::vector<std::string> lines;
  const std::size_t records = 1 + in.Byte() % 3;
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint32_t length = 1U + in.Byte() % 8U;
    std::vector<std::uint8_t> data(length);
    for (auto& b : data) b = in.Byte();
    const std::uint32_t address = kImageStart + in.U32() % (kImageBytes - length + 1);
    lines.emplace_back(Record(4, 0, {static_cast<std::uint8_t>(address >> 24U),
                                     static_cast<std::uint8_t>(address >> 16U)}));
    lines.emplace_back(Record(0, static_cast<std::uint16_t>(address & 0xFFFFU), data));
  }
  lines.emplace_back(":00000001FF");
  return lines;
}

// The library's acceptance rule for an answer: the command code echoed, and for a program
// packet the unit address too.
bool Fits(const Report& answer, const Report& frame) {
  if (answer[6] != frame[6]) return false;
  return frame[6] != kProgram || std::equal(frame.begin() + 7, frame.begin() + 11, answer.begin() + 7);
}

std::string Name(std::uint8_t code) {
  switch (code) {
    case kUpdateRequest: return "UPDATE REQUEST";
    case kErase: return "ERASE DEVICE";
    case kProgram: return "PROGRAM DEVICE";
    default: return "PROGRAM COMPLETE";
  }
}

struct Expected {
  bool completed = true;
  std::string failure;  // the diagnostic before "UPDATE FAILED"
  std::uint64_t elapsedMs = 0;
};

// Replays the frames the unit received through a unit with the same faults: the answers queue
// on the run's read handle, each frame's read takes the oldest.
Expected Replay(const std::vector<Report>& frames, const TiloUnit::Faults& faults) {
  TiloUnit shadow;
  shadow.faults = faults;
  std::deque<Report> queued;
  Expected e;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Report& frame = frames[i];
    FUZZ_CHECK(e.completed);  // nothing goes out after a failed exchange
    for (const auto& answer : shadow.Handle(frame)) queued.push_back(answer);
    const std::string name = Name(frame[6]);
    if (queued.empty()) {
      e.completed = false;
      e.failure = name + " READ TIMEOUT\n";
      e.elapsedMs += kAnswerWaitMs;
      continue;
    }
    const Report answer = queued.front();
    queued.pop_front();
    if (!Fits(answer, frame)) {
      e.completed = false;
      e.failure = i < 2 ? name + " WRONG ANSWER\n" : "\n" + name + " WRONG ANSWER";
      continue;
    }
    e.elapsedMs += i < 2 ? kModePauseMs : kPacketPauseMs;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const auto image = Image(in);
  auto vexo = std::make_shared<emulator::VexoBridge>();
  auto& overrides = vexo->Unit().faults.answerOverrides;
  const std::size_t count = in.Byte() % 5;
  for (std::size_t i = 0; i < count; ++i) {
    auto& answers = overrides[1 + in.Byte() % kMaxOverriddenFrame];
    answers.clear();
    const std::size_t n = in.Byte() % 3;
    for (std::size_t a = 0; a < n; ++a) answers.push_back(in.Bytes(80));
  }
  const TiloUnit::Faults faults = vexo->Unit().faults;

  {
    sim::World world;
    world.PlugVexo(vexo);
    {
      VexoDevice device;
      FUZZ_CHECK(device.Init(kVexoDeviceId, nullptr));
      auto& d = DeviceAccess::Of(device);
      // Without the worker the outcome field keeps what the run stored.
      d.SysManager->CancelAsync();
      world.Sleep(200);
      FUZZ_CHECK(device.OpenTiloHEXFile(image));
      world.ClearDebugOutput();

      const auto start = world.NowMs();
      const std::int32_t result = device.TiloProgram(true);
      const auto elapsed = world.NowMs() - start;
      const std::uint8_t outcome = d.TiloProgramThreadResults;
      FUZZ_CHECK(outcome == 1 || outcome == 2);
      FUZZ_CHECK(result == (outcome == 1 ? 0 : -1));
      FUZZ_CHECK(d.programmingProgress == -1);

      const auto& frames = vexo->Unit().Frames();
      FUZZ_CHECK(frames.size() >= 1);
      const Expected expected = Replay(frames, faults);
      FUZZ_CHECK(expected.completed == (outcome == 1));
      FUZZ_CHECK(elapsed == expected.elapsedMs);
      std::vector<std::string> diagnostics;
      for (const auto& line : world.DebugOutput()) {
        if (line.rfind("0x", 0) != 0) diagnostics.push_back(line);
      }
      FUZZ_CHECK(diagnostics.size() >= 2);
      FUZZ_CHECK(diagnostics.front() == "\nUPDATE STARTED\n");
      if (expected.completed) {
        FUZZ_CHECK(diagnostics.back() == "\nUPDATE COMPLETED\n");
        FUZZ_CHECK(frames.back()[6] == 0x5A);  // the closing program complete
      } else {
        FUZZ_CHECK(diagnostics.back() == "\nUPDATE FAILED\n");
        FUZZ_CHECK(diagnostics[diagnostics.size() - 2] == expected.failure);
      }
      device.Final();
    }
    FUZZ_CHECK(world.OpenDevices() == 0);
    FUZZ_CHECK(world.OpenEvents() == 0);
  }
  return 0;
}
