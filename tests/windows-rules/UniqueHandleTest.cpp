// The backend's handles close themselves exactly once, through the table that made them, and
// "none" (null, or the invalid value the system's calls fail with) is never closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "UniqueHandle.h"

namespace VexoLib::testing {
namespace {

using platform::win32::BOOL;
using platform::win32::InvalidHandle;

std::vector<void*>& Closed() {
  static std::vector<void*> closed;
  return closed;
}

BOOL VEXO_WINAPI RecordClose(void* handle) {
  Closed().push_back(handle);
  return platform::win32::TRUE;
}

struct RecordingCalls {
  platform::win32::CloseFn Close;
};
const RecordingCalls kCalls{RecordClose};
using Handle = platform::win32::UniqueSystemHandle<RecordingCalls, &RecordingCalls::Close>;

void* Fake(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

class UniqueHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { Closed().clear(); }
};

TEST_F(UniqueHandleTest, AHandleMovedAlongIsClosedOnceAndTheOneItReplacesAtTheAssignment) {
  {
    Handle first(kCalls, Fake(0x10));
    Handle moved(std::move(first));
    EXPECT_FALSE(first.Valid());  // NOLINT(bugprone-use-after-move): what a move leaves
    Handle other(kCalls, Fake(0x20));
    other = std::move(moved);
    EXPECT_THAT(Closed(), ::testing::ElementsAre(Fake(0x20)));
    EXPECT_EQ(other.Get(), Fake(0x10));
    other.Reset();
    other.Reset();
  }
  EXPECT_THAT(Closed(), ::testing::ElementsAre(Fake(0x20), Fake(0x10)));
}

TEST_F(UniqueHandleTest, NoneIsNeverClosed) {
  {
    const Handle empty;
    const Handle null(kCalls, nullptr);
    const Handle invalid(kCalls, InvalidHandle());
    EXPECT_FALSE(empty.Valid());
    EXPECT_FALSE(null.Valid());
    EXPECT_FALSE(invalid.Valid());
  }
  EXPECT_TRUE(Closed().empty());
}

}  // namespace
}  // namespace VexoLib::testing
