// A whole program making the update, as a child process: its own CPU time (user and system,
// every thread, from wait4) and its wall time from start to end.
#pragma once

#include <string>
#include <vector>

namespace UpdateCpu {

struct ChildFigures {
  bool ok = false;  // it ran and ended with exit code 0
  double cpuSeconds = 0;
  double wallSeconds = 0;
  // Times it gave up the processor (waits, sleeps) and times it was made to.
  long voluntarySwitches = 0;
  long involuntarySwitches = 0;
};

// Runs `argv` with `input` on its standard input and its output discarded.
ChildFigures RunChild(const std::vector<std::string>& argv, const std::string& input);

}  // namespace UpdateCpu
