// What the update dialogue needs of a console: lines and texts out, single key presses in.
// The product and the demo use the standard console; the tests script the keys and capture
// what is written.
#pragma once

#include <optional>
#include <string_view>

namespace TiloUpdate {

class Console {
 public:
  virtual ~Console() = default;

  virtual void WriteLine(std::string_view text) = 0;  // the text, then a line break
  virtual void Write(std::string_view text) = 0;      // the text alone
  // A line beside the dialogue (standard error), which the dialogue's own lines never mix with.
  virtual void WriteNotice(std::string_view text) = 0;
  // One key press, its character shown on the console or not; nothing once input has ended.
  virtual std::optional<char> ReadKeyWithEcho() = 0;
  virtual std::optional<char> ReadKeyWithoutEcho() = 0;
  // True once a read found the end of the input; every later read finds it too.
  [[nodiscard]] virtual bool InputEnded() const = 0;
};

}  // namespace TiloUpdate
