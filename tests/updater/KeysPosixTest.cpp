// Key presses on a terminal, in a child process whose standard input is a pseudo-terminal.
#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "console/Keys.h"

namespace VexoLib::testing {
namespace {

// Standard input becomes a terminal with `typed` already typed on it.
void TerminalAsInput(const char* typed) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  char name[128] = {};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name, sizeof name) != 0) {
    _exit(90);
  }
  const int terminal = open(name, O_RDWR | O_NOCTTY);
  if (terminal < 0 || dup2(terminal, STDIN_FILENO) < 0) _exit(91);
  [[maybe_unused]] const ssize_t n = write(master, typed, 1);
}

TEST(TerminalKeys, ASignalIgnoredBeforeTheFirstKeyStaysIgnored) {
  const auto ending = RunInChild([] {
    TerminalAsInput("k");
    signal(SIGHUP, SIG_IGN);  // as under nohup
    const auto key = TiloUpdate::keys::ReadKeyPress(TiloUpdate::keys::Echo::Hidden);
    SayInChild(key == 'k' ? "read k;" : "no key;");
    kill(getpid(), SIGHUP);
    SayInChild("after");
  });
  EXPECT_EQ(ending.exitCode, 0);
  EXPECT_EQ(ending.out, "read k;after");
}

}  // namespace
}  // namespace VexoLib::testing
