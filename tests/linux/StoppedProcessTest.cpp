// A process stopped (SIGSTOP, a debugger) while it waits for a report, and resumed after the
// wait's deadline, takes the report that came meanwhile instead of reporting a time-out.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include <gtest/gtest.h>

#include "Blocked.h"
#include "Platform.h"
#include "SeamPrinters.h"
#include "linux/HidrawDevice.h"
#include "linux/UniqueFd.h"

namespace {

using namespace VexoLib::platform;
using linux_backend::UniqueFd;

constexpr std::uint32_t kReadTimeoutMs = 100;
constexpr int kDone = 0;
constexpr int kTimedOut = 1;
constexpr int kOther = 2;

TEST(StoppedProcessTest, ReadResumedPastItsDeadlineTakesTheReportThatCameMeanwhile) {
  int node[2];
  int ready[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, node), 0);
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto device = linux_backend::MakeHidDevice(UniqueFd(node[0]));
    const char go = 'r';
    if (device == nullptr || ::write(ready[1], &go, 1) != 1) ::_exit(kOther);
    HidReport report{};
    const auto result = device->Read(report, kReadTimeoutMs);
    if (result == TransferResult::Done && report[1] == 0x42) ::_exit(kDone);
    ::_exit(result == TransferResult::TimedOut ? kTimedOut : kOther);
  }
  const UniqueFd device(node[1]);
  ::close(node[0]);
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ASSERT_TRUE(vexo_test::WaitUntilSleeping(std::atomic<pid_t>(child)));  // inside its wait

  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::uint8_t answer[64] = {0x42};
  ASSERT_EQ(::send(device.Get(), answer, sizeof answer, 0), static_cast<ssize_t>(sizeof answer));
  SleepMs(kReadTimeoutMs + 100);  // the child's deadline passes while it is stopped
  ASSERT_EQ(::kill(child, SIGCONT), 0);

  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDone);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
