// A program started with its standard streams closed gets them back on the null device, so
// that the files it opens next never take their numbers.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "process/StandardStreams.h"

namespace Process {
namespace {

using VexoLib::testing::RunInChild;

TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDeviceAndTheNextFileGetsANumberAboveThem) {
  for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const auto ending = RunInChild([closed] {
      // The child tells through a descriptor of its own; the one under test may be its output.
      const int report = dup(STDOUT_FILENO);
      close(closed);
      const bool kept = KeepStandardStreamsOpen();
      char target[64] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(closed);
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      const int next = open("/dev/null", O_RDONLY);
      const std::string said = std::string(kept ? "kept " : "failed ") +
                               std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0U) +
                               " next " + std::to_string(next);
      [[maybe_unused]] const ssize_t w = write(report, said.data(), said.size());
    });
    EXPECT_EQ(ending.out.substr(0, 19), "kept /dev/null next") << "descriptor " << closed;
    EXPECT_GE(std::stoi(ending.out.substr(20)), 3) << "descriptor " << closed;
  }
}

TEST(StandardStreams, OpenOnesAreLeftAlone) {
  const auto ending = RunInChild([] {
    KeepStandardStreamsOpen();
    VexoLib::testing::SayInChild("still the pipe");
  });
  EXPECT_EQ(ending.out, "still the pipe");
}

}  // namespace
}  // namespace Process
