// Claims: a named mutex per interface that holds other processes off, never this one; an open
// that finds another process's claim does not touch the device.
#include <future>
#include <string>

#include "BridgeClaim.h"
#include "FakeSystemTest.h"
#include "HidFile.h"

namespace VexoLib::testing {
namespace {

using namespace platform;
using win32::ClaimBridge;
using win32::ClaimName;
using win32::OpenHidFile;

// Checks on the fake system how ClaimBridge and OpenHidFile use a named mutex to keep two
// processes off the same bridge. One interface is plugged for each test; the fake then plays the
// other process by holding, abandoning or denying the mutex, and the test looks at the error, the
// mutex and the recorded CreateFile calls. TearDown demands that no mutex handle or file is left
// open.
constexpr char16_t kWidePath[] = uR"(\\?\hid#vid_04d8&pid_f1c5#7&2a1b&0&0000)";
// The same path in the narrow form that the tested functions take. The two must stay alike, or an
// open would find no device.
constexpr char kPath[] = R"(\\?\hid#vid_04d8&pid_f1c5#7&2a1b&0&0000)";

class BridgeClaimTest : public FakeSystemTest {
 protected:
  BridgeClaimTest() {
    FakeInterface vexo;
    vexo.path = kWidePath;
    fake.Plug(vexo);
  }

  // Claims are locals of the test bodies and gone by now, so a count above 0 means a handle was
  // leaked.
  void TearDown() override {
    EXPECT_EQ(fake.OpenMutexHandles(), 0);
    EXPECT_EQ(fake.OpenFiles(), 0);
    FakeSystemTest::TearDown();
  }

  static HidOpenError OpenError() {
    return OpenHidFile(FakeWindows::Kernel32(), kPath, HidAccess::Write, HidUse::Probe).error;
  }

  // What another thread of this process gets: a mutex belongs to its thread, so only the
  // exemption of this process's own claims lets it through.
  template <typename F>
  static auto OnAnotherThread(F f) {
    // Without std::launch::async the task could run on the calling thread, which may own the mutex
    // and would get in anyway.
    return std::async(std::launch::async, f).get();
  }

  const std::u16string name = ClaimName(kPath);
};

TEST_F(BridgeClaimTest, TheNameIsOnePerInterfaceWhateverTheCase) {
  EXPECT_EQ(name.rfind(u"Global\\VexoLib.bridge.", 0), 0U);
  // The part after the prefix has 16 characters, however long the path is.
  EXPECT_EQ(name.size(), std::u16string(u"Global\\VexoLib.bridge.").size() + 16);
  EXPECT_EQ(ClaimName("\\\\?\\HID#VID_04D8&PID_F1C5#7&2A1B&0&0000"), name);
  EXPECT_NE(ClaimName("\\\\?\\hid#vid_04d8&pid_f1c5#7&2a1b&0&0001"), name);
}

TEST_F(BridgeClaimTest, AClaimHoldsItsMutexUntilReleased) {
  auto claimed = ClaimBridge(FakeWindows::Kernel32(), kPath);
  ASSERT_EQ(claimed.error, HidOpenError::None);
  EXPECT_TRUE(fake.MutexHeld(name));
  // Letting the only claim go also closes the last handle, so the mutex is gone, not merely free.
  claimed.claim.reset();
  EXPECT_FALSE(fake.MutexExists(name));
}

TEST_F(BridgeClaimTest, AnotherProcesssClaimKeepsOffClaimsAndOpensAndTheDeviceIsNotTouched) {
  fake.HoldMutexElsewhere(name);
  EXPECT_EQ(ClaimBridge(FakeWindows::Kernel32(), kPath).error, HidOpenError::Busy);
  for (const HidUse use : {HidUse::Probe, HidUse::Transfers, HidUse::BlockingWrites}) {
    EXPECT_EQ(OpenHidFile(FakeWindows::Kernel32(), kPath, HidAccess::Write, use).error,
              HidOpenError::Busy);
  }
  // The claim is looked at before the device: not even a failed CreateFile is recorded.
  EXPECT_TRUE(fake.CreateFileCalls().empty());
  EXPECT_TRUE(fake.MutexHeld(name));
}

TEST_F(BridgeClaimTest, ThisProcesssClaimKeepsNoneOfItsOwnThreadsOff) {
  auto claimed = ClaimBridge(FakeWindows::Kernel32(), kPath);
  ASSERT_EQ(claimed.error, HidOpenError::None);
  EXPECT_EQ(OnAnotherThread([] { return OpenError(); }), HidOpenError::None);
  // This second claim ends inside the lambda, and its end must not release the first.
  EXPECT_EQ(OnAnotherThread([] {
              return ClaimBridge(FakeWindows::Kernel32(), kPath).error;
            }),
            HidOpenError::None);
  EXPECT_TRUE(fake.MutexHeld(name)) << "still held by the first claim";
}

TEST_F(BridgeClaimTest, AnOpenThatFindsTheMutexFreeGivesItBack) {
  // Its holder ended without releasing it while another process keeps it open.
  fake.AbandonMutexElsewhere(name);
  EXPECT_EQ(OnAnotherThread([] { return OpenError(); }), HidOpenError::None);
  // Had the finished thread kept the mutex, the next open, from this thread, would meet a holder.
  EXPECT_FALSE(fake.MutexHeld(name));
  EXPECT_EQ(OpenError(), HidOpenError::None);
}

TEST_F(BridgeClaimTest, AMutexItsHolderAbandonedCanBeClaimed) {
  fake.AbandonMutexElsewhere(name);
  // A wait on an abandoned mutex has a result of its own but still gives ownership, so it must
  // count as a claim.
  auto claimed = ClaimBridge(FakeWindows::Kernel32(), kPath);
  EXPECT_EQ(claimed.error, HidOpenError::None);
  EXPECT_TRUE(fake.MutexHeld(name));
}

TEST_F(BridgeClaimTest, AnotherUsersClaimIsBusyToo) {
  // The mutex exists but may not be opened. That is told as Busy, since the denial itself shows
  // that somebody has it.
  fake.DenyMutex(name);
  EXPECT_EQ(ClaimBridge(FakeWindows::Kernel32(), kPath).error, HidOpenError::Busy);
  EXPECT_EQ(OpenError(), HidOpenError::Busy);
}

}  // namespace
}  // namespace VexoLib::testing
