// A model of the Tilo unit behind the bridge: its bootloader and its program flash.
//
// The bootloader understands four frames, each carried in a 0x34 message: the update request,
// the erase, the program packet and program complete. It answers each with one report whose
// byte 6 echoes the command (a program answer also echoes the unit address in bytes 7 to 10),
// or with a refusal code when the frame is malformed or comes out of order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Report.h"

namespace VexoLib::emulator {

class TiloUnit {
 public:
  // The unit's program memory, in unit addresses of two bytes each.
  static constexpr std::uint32_t kFlashStart = 0x2000;
  static constexpr std::uint32_t kFlashSize = 0x12000;
  static constexpr std::size_t kBytesPerAddress = 2;
  // Byte 6 of the answer to a frame the bootloader refuses.
  static constexpr std::uint8_t kRefused = 0x15;

  // Faults a test chooses. Frames and packets are counted from 1, in the order received.
  struct Faults {
    std::optional<std::size_t> wrongEchoAtFrame;      // that frame's answer carries another code
    std::optional<std::size_t> wrongAddressAtPacket;  // that packet's answer echoes another address
    std::optional<std::size_t> silentAtFrame;         // that frame gets no answer
    std::optional<std::size_t> vanishAfterFrames;     // the next frame takes the unit off the bus
    // That frame is acted on as usual, but these answers go back instead of its own, in
    // order: none for silence, two or more for extra reports. Each is cut or zero-filled to
    // one report (see ReportOf).
    std::map<std::size_t, std::vector<std::vector<std::uint8_t>>> answerOverrides;
  };

  TiloUnit();

  Faults faults;

  // The answers to one 0x34 message (the whole report, ID in byte 0).
  std::vector<Report> Handle(const Report& written);

  [[nodiscard]] bool Gone() const { return gone_; }
  // Every frame received, in order, as the whole report.
  [[nodiscard]] const std::vector<Report>& Frames() const { return frames_; }
  // The flash, kFlashSize * kBytesPerAddress bytes, in the memory image's order.
  [[nodiscard]] const std::vector<std::uint8_t>& Flash() const { return flash_; }
  [[nodiscard]] bool InUpdateMode() const { return updateMode_; }
  [[nodiscard]] std::size_t PacketsProgrammed() const { return packetsProgrammed_; }

 private:
  std::optional<Report> Answer(const Report& frame);
  std::optional<Report> Program(const Report& frame, Report answer);

  std::vector<Report> frames_;
  std::vector<std::uint8_t> flash_;
  std::size_t packetsReceived_ = 0;
  std::size_t packetsProgrammed_ = 0;
  bool updateMode_ = false;
  bool gone_ = false;
};

}  // namespace VexoLib::emulator
