// Events, waits and the message box of the Linux backend.
#include <thread>

#include <gtest/gtest.h>

#include "NodePair.h"

namespace {

using namespace vexo_test;

TEST(EventTest, AutomaticResetLetsOneWaitThroughAndManualResetAll) {
  Owned automatic(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(automatic.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic.h, 50), WAIT_TIMEOUT);

  Owned manual(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_EQ(WaitForSingleObject(manual.h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(SetEvent(manual.h), TRUE);
  EXPECT_EQ(WaitForSingleObject(manual.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(ResetEvent(manual.h), TRUE);
  EXPECT_EQ(WaitForSingleObject(manual.h, 0), WAIT_TIMEOUT);
}

TEST(EventTest, SetFromAnotherThreadEndsAnEndlessWait) {
  Owned event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::thread setter([&] { SetEvent(event.h); });
  EXPECT_EQ(WaitForSingleObject(event.h, INFINITE), WAIT_OBJECT_0);
  setter.join();
}

TEST(EventTest, ClosedOrForeignHandlesFail) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(CloseHandle(event), TRUE);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetEvent(event), FALSE);
  int local = 0;
  EXPECT_EQ(WaitForSingleObject(&local, 0), WAIT_FAILED);
}

TEST(MessageBoxTest, WritesItsTextToStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"The function X could not be found.", nullptr, MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The function X could not be found.\n");
}

}  // namespace
