// Claims across processes: while a programming run of one process holds a node, the opens and
// claims of every other process find it busy, and its own process goes on as before.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform.h"
#include "SeamPrinters.h"
#include "linux/ClaimHolder.h"
#include "TempDir.h"

namespace {

using namespace VexoLib::platform;

// A child process that runs `holding` while it holds a claim of `path`, until the parent lets
// it go; its exit status says whether everything in it went as expected.
class ClaimingChild {
 public:
  ClaimingChild(const std::string& path, const std::function<bool()>& holding) {
    if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    bool fine = false;
    {
      const auto claimed = ClaimHidInterface(path);
      fine = claimed.error == HidOpenError::None && holding();
      Tell(toParent_[1]);
      Await(toChild_[0]);
    }
    Tell(toParent_[1]);  // released
    ::_exit(fine ? 0 : 1);
  }
  ~ClaimingChild() {
    for (const int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) ::close(fd);
  }
  ClaimingChild(const ClaimingChild&) = delete;
  ClaimingChild& operator=(const ClaimingChild&) = delete;

  [[nodiscard]] bool Holding() const { return pid_ > 0 && Await(toParent_[0]); }
  [[nodiscard]] pid_t Pid() const { return pid_; }
  // Lets the claim go; true when the child saw everything as expected.
  [[nodiscard]] bool Release() const {
    Tell(toChild_[1]);
    int status = 0;
    return Await(toParent_[0]) && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

 private:
  static void Tell(int fd) {
    const char go = 'x';
    [[maybe_unused]] const auto n = ::write(fd, &go, 1);
  }
  static bool Await(int fd) {
    char got = 0;
    return ::read(fd, &got, 1) == 1;
  }

  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
};

HidOpenError OpenError(const std::string& path, HidAccess access) {
  return OpenHid(path, access, HidUse::Probe).error;
}

TEST(ClaimTest, OtherProcessesFindAClaimedNodeBusyAndItsOwnProcessDoesNot) {
  TempDir dir;
  dir.Write("hidraw2", "");
  const std::string node = (dir.Path() / "hidraw2").string();
  // The holder's own process: its opens work, and a second run of it may claim the node too.
  const ClaimingChild child(node, [&] {
    const auto again = ClaimHidInterface(node);
    return again.error == HidOpenError::None &&
           OpenError(node, HidAccess::Read) == HidOpenError::None &&
           OpenError(node, HidAccess::Write) == HidOpenError::None &&
           ClaimHolder(node).empty();  // its own claim is no other program's
  });
  ASSERT_TRUE(child.Holding());

  EXPECT_EQ(OpenError(node, HidAccess::Read), HidOpenError::Busy);
  EXPECT_EQ(OpenError(node, HidAccess::Write), HidOpenError::Busy);
  EXPECT_EQ(ClaimHidInterface(node).error, HidOpenError::Busy);
  // The child's name, as the system keeps it (the test program's, cut to 15 characters).
  const std::string holder = ClaimHolder(node);
  EXPECT_NE(holder.find(", process " + std::to_string(child.Pid())), std::string::npos) << holder;
  EXPECT_EQ(holder.rfind("linux_backend", 0), 0U) << holder;

  ASSERT_TRUE(child.Release());
  EXPECT_EQ(ClaimHolder(node), "");
  EXPECT_EQ(OpenError(node, HidAccess::Read), HidOpenError::None);
  const auto claimed = ClaimHidInterface(node);
  EXPECT_EQ(claimed.error, HidOpenError::None);
  EXPECT_TRUE(claimed.claim);
}

// An open of another process only tests for a claim and lets its test go at once: it never
// keeps a claim from being taken.
TEST(ClaimTest, AnOpenHandleOfAnotherProcessDoesNotHoldUpAClaim) {
  TempDir dir;
  dir.Write("hidraw2", "");
  const std::string node = (dir.Path() / "hidraw2").string();
  const auto opened = OpenHid(node, HidAccess::Read, HidUse::Transfers);
  ASSERT_EQ(opened.error, HidOpenError::None);
  const ClaimingChild child(node, [] { return true; });
  ASSERT_TRUE(child.Holding());
  EXPECT_TRUE(child.Release());
}

// The holder is read from the kernel's list of locks: only an exclusive flock of the very file
// held by another process that this one can see.
TEST(ClaimTest, TheHolderIsTheOtherProcessWithAnExclusiveFlockOfTheFile) {
  using VexoLib::platform::linux_backend::ExclusiveFlockHolder;
  const pid_t self = 100;
  const struct {
    const char* locks;
    std::optional<pid_t> holder;
  } rows[] = {
      {"1: FLOCK  ADVISORY  WRITE 4711 00:2c:12 0 EOF\n", 4711},
      {"1: POSIX  ADVISORY  WRITE 4711 00:2c:12 0 EOF\n", std::nullopt},  // not a claim
      {"1: FLOCK  ADVISORY  READ  4711 00:2c:12 0 EOF\n", std::nullopt},  // an open's test
      {"1: FLOCK  ADVISORY  WRITE 4711 00:2c:13 0 EOF\n", std::nullopt},  // another file
      {"1: FLOCK  ADVISORY  WRITE 4711 00:2d:12 0 EOF\n", std::nullopt},  // another device
      {"1: FLOCK  ADVISORY  WRITE 100 00:2c:12 0 EOF\n", std::nullopt},   // this process
      {"1: FLOCK  ADVISORY  WRITE 0 00:2c:12 0 EOF\n", std::nullopt},     // out of view
      {"1: -> FLOCK  ADVISORY  WRITE 4712 00:2c:12 0 EOF\n", std::nullopt},  // a waiter
      {"1: FLOCK  ADVISORY  READ  9 00:2c:12 0 EOF\n2: FLOCK  ADVISORY  WRITE 4711 00:2c:12 0 EOF", 4711},
      {"garbage\n1: FLOCK\n\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ExclusiveFlockHolder(row.locks, 0x00, 0x2c, 12, self), row.holder) << row.locks;
  }
}

TEST(ClaimTest, ClaimOfANodeThatIsNotThereSaysWhy) {
  EXPECT_EQ(ClaimHidInterface("").error, HidOpenError::NotFound);
  EXPECT_EQ(ClaimHidInterface("/nonexistent/hidraw0").error, HidOpenError::NotFound);
}

}  // namespace
