/*
 * Plays the device's side of the update: each written report is recorded, checked and answered,
 * and the flash contents change as the commands ask. Handle applies the faults a test has set
 * around the plain answer from Answer, which passes program packets on to Program. An update
 * request must come before an erase, a packet or a program-complete, or these are refused. A
 * refusal is still an answer, with kRefused in place of the command code.
 */
#include "TiloUnit.h"

#include <algorithm>
#include <numeric>

namespace VexoLib::emulator {

namespace {

constexpr std::uint8_t kFrameStart0 = 0x80;
constexpr std::uint8_t kFrameStart1 = 0x5A;
constexpr std::uint8_t kShortLength = 6;
constexpr std::uint8_t kPacketLength = 0x3F;

constexpr std::uint8_t kUpdateRequest = 0x59;
constexpr std::uint8_t kErase = 0x01;
constexpr std::uint8_t kProgram = 0x0A;
constexpr std::uint8_t kProgramComplete = 0x5A;

constexpr std::size_t kCode = 6;
constexpr std::size_t kCheck = 7;          // short commands
constexpr std::size_t kAddress = 7;        // program packet, 4 bytes, least significant first
constexpr std::size_t kCount = 11;
constexpr std::size_t kDataEnd = 64;       // the data field ends before byte 64
constexpr std::size_t kDataMax = 52;
constexpr std::size_t kPacketCheck = 64;

// The check byte each short command must carry.
std::optional<std::uint8_t> ShortCheck(std::uint8_t code) {
  switch (code) {
    case kUpdateRequest: return 0x39;
    case kErase: return 0xE1;
    case kProgramComplete: return 0xE7;
    default: return std::nullopt;
  }
}

std::uint32_t AddressOf(const Report& frame) {
  return static_cast<std::uint32_t>(frame[kAddress]) |
         static_cast<std::uint32_t>(frame[kAddress + 1]) << 8U |
         static_cast<std::uint32_t>(frame[kAddress + 2]) << 16U |
         static_cast<std::uint32_t>(frame[kAddress + 3]) << 24U;
}

Report Refusal(Report answer) {
  answer[kCode] = TiloUnit::kRefused;
  return answer;
}

}  // namespace

// The flash leaves the factory programmed with zeros, so that a missed erase shows.
TiloUnit::TiloUnit() : flash_(std::size_t{kFlashSize} * kBytesPerAddress, 0x00) {}

std::vector<Report> TiloUnit::Handle(const Report& written) {
  frames_.push_back(written);
  const std::size_t frame = frames_.size();
  // Frames count from 1, so a value of 3 lets three frames through and the fourth finds the unit
  // gone. gone_ keeps it so for the frames after.
  if (faults.vanishAfterFrames && frame > *faults.vanishAfterFrames) gone_ = true;
  if (gone_) return {};
  if (faults.silentAtFrame == frame) return {};

  // The command is carried out before any override is looked up, so flash and mode change even
  // when the test replaces the answer. An empty override list means silence.
  auto answer = Answer(written);
  if (const auto given = faults.answerOverrides.find(frame); given != faults.answerOverrides.end()) {
    std::vector<Report> answers;
    for (const auto& bytes : given->second) answers.push_back(ReportOf(bytes));
    return answers;
  }
  if (!answer) return {};
  if (faults.wrongEchoAtFrame == frame) (*answer)[kCode] ^= 0xFFU;
  return {*answer};
}

std::optional<Report> TiloUnit::Answer(const Report& frame) {
  // The answer repeats the frame's header and command; what follows depends on the command.
  Report answer{};
  std::copy_n(frame.begin(), kCheck + 1, answer.begin());
  answer[5] = kShortLength;

  if (frame[2] != kFrameStart0 || frame[3] != kFrameStart1 || frame[4] != 0) {
    return Refusal(answer);
  }
  const std::uint8_t code = frame[kCode];
  if (code == kProgram) return Program(frame, answer);

  const auto check = ShortCheck(code);
  if (!check || frame[5] != kShortLength || frame[kCheck] != *check) return Refusal(answer);
  switch (code) {
    case kUpdateRequest:
      updateMode_ = true;
      break;
    case kErase:
      if (!updateMode_) return Refusal(answer);
      std::fill(flash_.begin(), flash_.end(), std::uint8_t{0xFF});
      break;
    default:  // program complete: the bootloader closes the block written so far
      if (!updateMode_) return Refusal(answer);
      break;
  }
  return answer;
}

std::optional<Report> TiloUnit::Program(const Report& frame, Report answer) {
  ++packetsReceived_;
  // These five bytes are copied before the packet is checked, so a refusal also names the address
  // and count it was sent.
  std::copy_n(frame.begin() + kAddress, 5, answer.begin() + kAddress);  // address and count
  answer[5] = kPacketLength;
  if (faults.wrongAddressAtPacket == packetsReceived_) ++answer[kAddress];

  const std::size_t count = frame[kCount];
  const auto sum = static_cast<std::uint8_t>(
      std::accumulate(frame.begin() + kDataEnd - kDataMax, frame.begin() + kDataEnd, 0U));
  const std::uint32_t address = AddressOf(frame);
  // The address is checked against kFlashStart first because the subtraction below is unsigned and
  // would wrap to a huge offset. The sum covers bytes 12 to 63 whatever the count, padding
  // included.
  if (!updateMode_ || frame[5] != kPacketLength || count == 0 || count > kDataMax ||
      frame[kPacketCheck] != sum || address < kFlashStart) {
    return Refusal(answer);
  }
  const std::size_t at = std::size_t{address - kFlashStart} * kBytesPerAddress;
  // A packet that would run past the end is refused whole, before a byte is written.
  if (at + count > flash_.size()) return Refusal(answer);

  // Programming can only clear bits; only an erase sets them again.
  const auto* data = frame.data() + kDataEnd - count;
  // The data sits at the end of its field, so a count of 36 starts at byte 28. Over an erased 0xFF
  // a 0x12 is stored as 0x12; over the initial 0x00 it stays 0x00.
  for (std::size_t i = 0; i < count; ++i) flash_[at + i] &= data[i];
  ++packetsProgrammed_;
  return answer;
}

}  // namespace VexoLib::emulator
