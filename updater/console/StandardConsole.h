// The console of the product and the demo: standard output, and key presses from standard
// input.
#pragma once

#include "Console.h"

namespace TiloUpdate {

class StandardConsole final : public Console {
 public:
  void WriteLine(std::string_view text) override;
  void Write(std::string_view text) override;
  void WriteNotice(std::string_view text) override;
  std::optional<char> ReadKeyWithEcho() override;
  std::optional<char> ReadKeyWithoutEcho() override;
  [[nodiscard]] bool InputEnded() const override { return ended_; }

 private:
  std::optional<char> Read(bool echo);
  bool ended_ = false;
};

}  // namespace TiloUpdate
