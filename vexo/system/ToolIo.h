// What a command reads and writes, and how it tells the time: the process's own standard
// streams and clock in the program, strings and the simulated clock in the tests.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace Vexo {

struct ToolIo {
  std::istream& in;
  std::ostream& out;  // results: the text lines, or the JSON document
  std::ostream& err;  // messages, questions and progress
  bool inIsTerminal = false;
  bool errIsTerminal = false;
  std::function<int()> errColumns = [] { return 80; };
  // Why writing to `out` failed, once it has ("No space left on device"); empty when unknown.
  std::function<std::string()> outFailure = [] { return std::string(); };
  std::function<std::chrono::milliseconds()> now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  };
  // The time of day, for the time stamps of followed events.
  std::function<std::chrono::system_clock::time_point()> wallNow = [] {
    return std::chrono::system_clock::now();
  };
};

}  // namespace Vexo
