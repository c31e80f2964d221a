// The command report of the programming run (_TILO_COMMAND) in its four layouts, and what the
// unit's answer to each must hold.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "../../platform/Platform.h"

namespace VexoLib::programming {

using Report = platform::HidReport;

inline constexpr std::uint8_t kTiloMessage = 0x34;
inline constexpr std::uint8_t kShortFrameLength = 6;
inline constexpr std::uint8_t kPacketFrameLength = 0x3F;

inline constexpr std::size_t kCodeByte = 6;
inline constexpr std::size_t kAddressByte = 7;  // 4 bytes, least significant first
inline constexpr std::size_t kCountByte = 11;
inline constexpr std::size_t kDataByte = 12;
inline constexpr std::size_t kDataEnd = 64;  // one past the data field
inline constexpr std::size_t kCheckByte = 64;

// A short command: its code in byte 6 and the check byte that goes with it in byte 7.
struct ShortCommand {
  std::uint8_t code;
  std::uint8_t check;
};

// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the record's name
struct _TILO_COMMAND {
  // The check byte of the first two is the low byte of the sum of bytes 2 to 6; the unit
  // expects 0xE7 for program complete, which is not that sum.
  static constexpr ShortCommand TiloEnterBootloader{0x59, 0x39};
  static constexpr ShortCommand TiloEraseDevice{0x01, 0xE1};
  static constexpr ShortCommand TiloProgramComplete{0x5A, 0xE7};
  static constexpr std::uint8_t TiloProgramDevice = 0x0A;
};

// Bytes 0 to 5, shared by every layout.
inline void PutFrameHeader(Report& r, std::uint8_t frameLength) {
  r[0] = 0x00;
  r[1] = kTiloMessage;
  r[2] = 0x80;
  r[3] = 0x5A;
  r[4] = 0x00;
  r[5] = frameLength;
}

// Bytes 0 to 7 of a short command; the bytes after them are left as they are.
inline void PutShortCommand(Report& r, ShortCommand command) {
  PutFrameHeader(r, kShortFrameLength);
  r[kCodeByte] = command.code;
  r[kCodeByte + 1] = command.check;
}

// Bytes 0 to 10 of a program packet.
inline void PutProgramHeader(Report& r, std::uint32_t unitAddress) {
  PutFrameHeader(r, kPacketFrameLength);
  r[kCodeByte] = _TILO_COMMAND::TiloProgramDevice;
  for (std::size_t i = 0; i < 4; ++i) {
    r[kAddressByte + i] = static_cast<std::uint8_t>(unitAddress >> (8U * i));
  }
}

// The low byte of the sum of the data field, bytes 12 to 63.
inline std::uint8_t PacketCheckByte(const Report& r) {
  return static_cast<std::uint8_t>(
      std::accumulate(r.begin() + kDataByte, r.begin() + kDataEnd, 0U));
}

// The answer echoes the command code; a program answer also echoes the unit address.
inline bool AnswerFits(const Report& answer, const Report& command) {
  if (answer[kCodeByte] != command[kCodeByte]) return false;
  if (command[kCodeByte] != _TILO_COMMAND::TiloProgramDevice) return true;
  return std::equal(answer.begin() + kAddressByte, answer.begin() + kAddressByte + 4,
                    command.begin() + kAddressByte);
}

}  // namespace VexoLib::programming
