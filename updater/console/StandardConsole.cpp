#include "StandardConsole.h"

#include <iostream>

#include "Keys.h"

namespace TiloUpdate {

// Flushed at once: a prompt must be on the screen before the key is read, and the lines must
// keep their order with anything written to standard error.
void StandardConsole::WriteLine(std::string_view text) { std::cout << text << '\n' << std::flush; }
void StandardConsole::Write(std::string_view text) { std::cout << text << std::flush; }
void StandardConsole::WriteNotice(std::string_view text) { std::cerr << text << '\n' << std::flush; }

std::optional<char> StandardConsole::ReadKeyWithEcho() { return Read(true); }
std::optional<char> StandardConsole::ReadKeyWithoutEcho() { return Read(false); }

std::optional<char> StandardConsole::Read(bool echo) {
  if (ended_) return std::nullopt;
  auto key = keys::ReadKeyPress(echo ? keys::Echo::Shown : keys::Echo::Hidden);
  if (!key) ended_ = true;
  return key;
}

}  // namespace TiloUpdate
