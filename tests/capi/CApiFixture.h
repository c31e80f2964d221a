// A host of the C interface on the simulated platform: the test's thread opens the bridge and
// runs its loop through the C calls, on the virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HexText.h"
#include "SimFixture.h"
#include "TiloUnit.h"
#include "vexolib/MessageLoop.h"
#include "vexolib/vexolib.h"

namespace VexoLib::testing {

class CApiTest : public SimTest {
 protected:
  void TearDown() override {
    if (bridge != nullptr) {
      EXPECT_EQ(vexo_bridge_close(&bridge), VEXO_OK);
    }
  }

  // Runs the calling thread's loop for `ms` of simulated time.
  static void RunFor(std::uint32_t ms) {
    const LoopTimer quit(ms, [] { vexo_post_quit(0); });
    ASSERT_EQ(vexo_run_message_loop(nullptr), VEXO_OK);
  }

  void OpenFirst() { ASSERT_EQ(vexo_bridge_open(nullptr, nullptr, &bridge), VEXO_OK); }

  vexo_status LoadText(const std::string& text, vexo_load_info* info = nullptr) {
    return vexo_bridge_load_buffer(bridge, text.data(), text.size(), info);
  }

  std::string LoadProblem() {
    char text[256];
    EXPECT_EQ(vexo_bridge_load_problem(bridge, text, sizeof text, nullptr), VEXO_OK);
    return text;
  }

  // Three program packets' worth inside the region (its first bytes, the middle, its last
  // ones), a record below it and one above.
  static std::string FewPackets() {
    using namespace hextest;
    return Lines({Data(0x0000, Bytes(8)), Data(0x4000, Bytes(16, 0x10)), Data(0x9000, Bytes(8, 0x40)),
                  Upper(2), Data(0x7FF0, Bytes(16, 0x80)), Upper(3), Data(0x0000, Bytes(4)),
                  kEndOfFile});
  }
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
  }
  // The unit's flash after FewPackets: 0xFF but for those records.
  static std::vector<std::uint8_t> FewPacketsFlash() {
    std::vector<std::uint8_t> flash(emulator::TiloUnit::kFlashSize * emulator::TiloUnit::kBytesPerAddress, 0xFF);
    const auto place = [&flash](std::size_t byteAddress, const std::vector<std::uint8_t>& bytes) {
      std::copy(bytes.begin(), bytes.end(), flash.begin() + static_cast<std::ptrdiff_t>(byteAddress - 0x4000));
    };
    place(0x4000, hextest::Bytes(16, 0x10));
    place(0x9000, hextest::Bytes(8, 0x40));
    place(0x27FF0, hextest::Bytes(16, 0x80));
    return flash;
  }

  vexo_bridge* bridge = nullptr;
};

}  // namespace VexoLib::testing
