// Opens with the share mode and flags of their use, judged by the last error; overlapped
// transfers with their time-out, the look once more, the cancel that awaits the end; the
// synchronous write and the cancel that must catch it on its way in.
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeSystemTest.h"
#include "HidFile.h"

namespace VexoLib::testing {
namespace {

using namespace platform;
using win32::DWORD;
using win32::OpenHidFile;

// Checks OpenHidFile and the HidFile it returns against the fake machine. The fixture plugs in one
// interface; a test opens handles on it, tells the fake when transfers end, and compares the
// returned result with what the fake recorded: open calls, waits, cancels and written reports.
// Order matters: a report reaches only readers already open, and a test that cancels from another
// thread first waits until the transfer is pending. The path is spelled twice because the fake
// takes UTF-16 and OpenHidFile a narrow string.
constexpr char16_t kWidePath[] = uR"(\\?\hid#vid_04d8&pid_f1c5#7&2a1b&0&0000)";
constexpr char kPath[] = R"(\\?\hid#vid_04d8&pid_f1c5#7&2a1b&0&0000)";

class HidFileTest : public FakeSystemTest {
 protected:
  HidFileTest() {
    FakeInterface vexo;
    vexo.path = kWidePath;
    vexo.hardwareIds = {u"HID\\VID_04D8&PID_F1C5"};
    fake.Plug(vexo);
  }

  // Handles held by a test's local variables are closed when its body returns, before this runs,
  // so any count left over is a leak.
  void TearDown() override {
    EXPECT_EQ(fake.OpenFiles(), 0);
    EXPECT_EQ(fake.OpenEvents(), 0) << "every transfer's event is closed";
    FakeSystemTest::TearDown();
  }

  // Throws, failing the test, when the interface does not open.
  static std::unique_ptr<win32::HidFile> Open(HidAccess access, HidUse use,
                                              const std::string& path = kPath) {
    auto opened = OpenHidFile(FakeWindows::Kernel32(), path, access, use);
    if (opened.error != HidOpenError::None) throw std::runtime_error("the open failed");
    return std::move(opened.file);
  }

  // Byte 0, the place of the report ID, stays 0. The other bytes are all non-zero, so a write that
  // was cut short or cleared would not compare equal.
  static HidReport Request() {
    HidReport report{};
    report[1] = 0xCC;
    for (std::size_t i = 2; i < report.size(); ++i) report[i] = 0xFF;
    return report;
  }

  static std::vector<std::uint8_t> Answer() {
    std::vector<std::uint8_t> answer(kHidReportSize, 0);
    answer[0] = 0x05;  // a report ID, which the read does not pass on
    answer[1] = 0xCC;
    answer[3] = 2;
    return answer;
  }

  // A fill that occurs in neither Request nor Answer, so a buffer that Read left alone can be told
  // from one it zeroed or filled.
  static HidReport Sentinel() {
    HidReport report{};
    report.fill(0xA5);
    return report;
  }
};

// ---- opens ----

struct OpenCase {
  const char* name;
  HidAccess access;
  HidUse use;
  // This and the flags are what CreateFileW must have received for the access and use above.
  DWORD desiredAccess;
  DWORD flags;
};

// Printed as its name, so that the test names stay the same from build to build.
[[maybe_unused]] void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

class OpenFlags : public HidFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFlags, OpensTheExistingInterfaceSharedBothWays) {
  const OpenCase& c = GetParam();
  // The returned handle is a temporary and closes at the end of this statement; the fake's record
  // of the open remains.
  ASSERT_NE(Open(c.access, c.use), nullptr);
  // Stops the test here if the count is wrong, as the next line indexes the first element.
  ASSERT_EQ(fake.CreateFileCalls().size(), 1U);
  const CreateFileCall call = fake.CreateFileCalls()[0];
  EXPECT_EQ(call.path, kWidePath);
  EXPECT_EQ(call.access, c.desiredAccess);
  EXPECT_EQ(call.share, win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE);
  EXPECT_FALSE(call.securityAttributes);
  EXPECT_EQ(call.disposition, win32::OPEN_EXISTING);
  EXPECT_EQ(call.flags, c.flags) << "overlapped exactly for transfers with a time-out";
  EXPECT_FALSE(call.templateFile);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, OpenFlags,
    ::testing::Values(
        OpenCase{"ProbeRead", HidAccess::Read, HidUse::Probe, win32::GENERIC_READ, 0},
        OpenCase{"ProbeWrite", HidAccess::Write, HidUse::Probe, win32::GENERIC_WRITE, 0},
        OpenCase{"TransfersRead", HidAccess::Read, HidUse::Transfers, win32::GENERIC_READ,
                 win32::FILE_FLAG_OVERLAPPED},
        OpenCase{"TransfersWrite", HidAccess::Write, HidUse::Transfers, win32::GENERIC_WRITE,
                 win32::FILE_FLAG_OVERLAPPED},
        OpenCase{"BlockingWrites", HidAccess::Write, HidUse::BlockingWrites, win32::GENERIC_WRITE,
                 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HidFileTest, EveryKindOfHandleOpensBesideTheOthersAndAnotherProgramsOwn) {
  // Another program reads and writes the device and lets others do the same, as the system's
  // HID class does; our handles of every kind are open at once, as a query, an exchange and a
  // run open theirs.
  fake.OpenElsewhere(kWidePath, win32::GENERIC_READ | win32::GENERIC_WRITE,
                     win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE);
  // Holds every handle until the test ends. If each closed before the next opened, their share
  // modes would never meet.
  std::vector<std::unique_ptr<win32::HidFile>> handles;
  for (const HidUse use : {HidUse::Probe, HidUse::Transfers, HidUse::BlockingWrites}) {
    for (const HidAccess access : {HidAccess::Read, HidAccess::Write}) {
      // Blocking writes have no reading side, which leaves 3 x 2 - 1 = 5 handles. Open throws if
      // one is refused, so no further check is needed.
      if (use == HidUse::BlockingWrites && access == HidAccess::Read) continue;
      handles.push_back(Open(access, use));
    }
  }
}

// The error the fake's CreateFileW is made to fail with, and the reason OpenHidFile must derive
// from it.
struct OpenErrorCase {
  const char* name;
  DWORD lastError;
  HidOpenError expected;
};

// Printed as its name, so that the test names stay the same from build to build.
[[maybe_unused]] void PrintTo(const OpenErrorCase& c, std::ostream* out) { *out << c.name; }

class OpenErrors : public HidFileTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrors, TheLastErrorSaysWhy) {
  FakeInterface refusing;
  refusing.path = u"refusing";
  refusing.openError = GetParam().lastError;
  // Plugged in beside the fixture's interface; the open reaches this one by its path.
  fake.Plug(refusing);
  const auto opened = OpenHidFile(FakeWindows::Kernel32(), "refusing", HidAccess::Read,
                                  HidUse::Transfers);
  EXPECT_EQ(opened.error, GetParam().expected);
  EXPECT_EQ(opened.file, nullptr);
}

// Several codes share one answer: a missing file and a missing path are both NotFound, a refused
// access and a sharing conflict both Denied. ERROR_GEN_FAILURE says nothing specific and must come
// out as Failed.
INSTANTIATE_TEST_SUITE_P(
    Errors, OpenErrors,
    ::testing::Values(
        OpenErrorCase{"FileNotFound", win32::ERROR_FILE_NOT_FOUND, HidOpenError::NotFound},
        OpenErrorCase{"PathNotFound", win32::ERROR_PATH_NOT_FOUND, HidOpenError::NotFound},
        OpenErrorCase{"DeviceNotConnected", win32::ERROR_DEVICE_NOT_CONNECTED, HidOpenError::Gone},
        OpenErrorCase{"AccessDenied", win32::ERROR_ACCESS_DENIED, HidOpenError::Denied},
        OpenErrorCase{"SharingViolation", win32::ERROR_SHARING_VIOLATION, HidOpenError::Denied},
        OpenErrorCase{"GeneralFailure", win32::ERROR_GEN_FAILURE, HidOpenError::Failed}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HidFileTest, AHandleThatSharesNothingKeepsOursOut) {
  // A share mode of 0 refuses every further open, even though this test asks for writing and the
  // other handle only reads.
  fake.OpenElsewhere(kWidePath, win32::GENERIC_READ, 0);
  const auto opened = OpenHidFile(FakeWindows::Kernel32(), kPath, HidAccess::Write, HidUse::Probe);
  EXPECT_EQ(opened.error, HidOpenError::Denied);
}

TEST_F(HidFileTest, APathThatIsNotThereOrEmptyIsNotFound) {
  EXPECT_EQ(OpenHidFile(FakeWindows::Kernel32(), "\\\\?\\hid#gone", HidAccess::Read, HidUse::Probe)
                .error,
            HidOpenError::NotFound);
  EXPECT_EQ(OpenHidFile(FakeWindows::Kernel32(), "", HidAccess::Read, HidUse::Probe).error,
            HidOpenError::NotFound);
  // Two opens were asked for, and the one recorded call belongs to the path that is not there.
  EXPECT_EQ(fake.CreateFileCalls().size(), 1U) << "an empty path is never opened";
}

// ---- overlapped transfers ----

TEST_F(HidFileTest, AWriteSendsTheReportAndAReadReceivesOneWithoutItsId) {
  auto writer = Open(HidAccess::Write, HidUse::Transfers);
  auto reader = Open(HidAccess::Read, HidUse::Transfers);
  // Must follow the opening of the reader, because the fake queues the report only on handles open
  // at that moment.
  fake.SendReport(kWidePath, Answer(), Timing::AtOnce);
  EXPECT_EQ(writer->Write(Request(), 10000), TransferResult::Done);
  HidReport answer = Sentinel();
  EXPECT_EQ(reader->Read(answer, 10000), TransferResult::Done);
  std::vector<std::uint8_t> expected = Answer();
  // The answer was sent with 0x05 in byte 0; Read must hand it over with 0 there and the other
  // bytes unchanged.
  expected[0] = 0;
  EXPECT_EQ(std::vector<std::uint8_t>(answer.begin(), answer.end()), expected);
  const HidReport request = Request();
  EXPECT_THAT(fake.Written(kWidePath),
              ::testing::ElementsAre(std::vector<std::uint8_t>(request.begin(), request.end())));
}

TEST_F(HidFileTest, AShortReportLeavesTheRestZero) {
  auto reader = Open(HidAccess::Read, HidUse::Transfers);
  fake.SendReport(kWidePath, {0x00, 0x59, 0x39}, Timing::WhileWaiting);
  // Starting from the sentinel shows that Read itself clears the bytes after the three received; a
  // zeroed buffer would hide it if it did not.
  HidReport answer = Sentinel();
  EXPECT_EQ(reader->Read(answer, 8000), TransferResult::Done);
  HidReport expected{};
  expected[1] = 0x59;
  expected[2] = 0x39;
  EXPECT_EQ(answer, expected);
  // The report ends the first wait, so there is no second look with a time-out of 0.
  EXPECT_THAT(fake.TransferWaits(), ::testing::ElementsAre(8000U));
}

TEST_F(HidFileTest, ATransferStillUnderWayAtItsTimeOutIsCancelledAndHasEnded) {
  auto writer = Open(HidAccess::Write, HidUse::Transfers);
  auto reader = Open(HidAccess::Read, HidUse::Transfers);
  HidReport answer = Sentinel();
  // No report was sent, so the read stays pending until it is cancelled.
  EXPECT_EQ(reader->Read(answer, 8000), TransferResult::TimedOut);
  EXPECT_EQ(answer, Sentinel()) << "written only when a report came";
  // The full time-out comes first, then a look with a time-out of 0 before anything is cancelled.
  EXPECT_THAT(fake.TransferWaits(), ::testing::ElementsAre(8000U, 0U));

  // Needed because the fake otherwise completes writes at once.
  fake.SetWriteTiming(kWidePath, Timing::Never);
  EXPECT_EQ(writer->Write(Request(), 10000), TransferResult::TimedOut);
  // One cancel for the read and one for the write.
  EXPECT_EQ(fake.CancelCalls(), 2);
  EXPECT_TRUE(fake.Written(kWidePath).empty());
}

TEST_F(HidFileTest, AReportThatLandsAsTheWaitRunsOutIsFoundByTheSecondLook) {
  auto reader = Open(HidAccess::Read, HidUse::Transfers);
  // The 8000 ms wait still reports a time-out, and the transfer ends just then. The following wait
  // of 0 finds it ended, so the result is Done and not TimedOut.
  fake.SendReport(kWidePath, Answer(), Timing::AtTheDeadline);
  HidReport answer{};
  EXPECT_EQ(reader->Read(answer, 8000), TransferResult::Done);
  EXPECT_EQ(answer[1], 0xCC);
  EXPECT_THAT(fake.TransferWaits(), ::testing::ElementsAre(8000U, 0U));
  EXPECT_EQ(fake.CancelCalls(), 0) << "nothing to cancel";
}

TEST_F(HidFileTest, AReportThatLandsJustBeforeTheCancelIsNotLost) {
  auto reader = Open(HidAccess::Read, HidUse::Transfers);
  // Both waits miss this report, so a cancel is issued, but the transfer has ended by the time it
  // arrives. Read must take the transfer's real outcome after cancelling; assuming a time-out
  // would lose the report.
  fake.SendReport(kWidePath, Answer(), Timing::BeforeTheCancel);
  HidReport answer{};
  EXPECT_EQ(reader->Read(answer, 8000), TransferResult::Done);
  EXPECT_EQ(answer[1], 0xCC);
}

TEST_F(HidFileTest, TransfersThatTheSystemRefusesFailAtOnce) {
  FakeInterface going;
  going.path = u"going";
  // The open error is left at success, so both handles open and only their transfers fail.
  going.transferError = win32::ERROR_DEVICE_NOT_CONNECTED;
  fake.Plug(going);
  auto writer = Open(HidAccess::Write, HidUse::Transfers, "going");
  auto reader = Open(HidAccess::Read, HidUse::Transfers, "going");
  HidReport answer = Sentinel();
  EXPECT_EQ(writer->Write(Request(), 10000), TransferResult::FailedAtOnce);
  EXPECT_EQ(reader->Read(answer, 10000), TransferResult::FailedAtOnce);
  EXPECT_EQ(answer, Sentinel());
  // A transfer refused at its start has nothing to wait for.
  EXPECT_TRUE(fake.TransferWaits().empty());

  // Handles for other uses transfer nothing of the kind they are not for.
  auto probe = Open(HidAccess::Read, HidUse::Probe);
  auto blocking = Open(HidAccess::Write, HidUse::BlockingWrites);
  // This handle was opened with read access, so it is its use, not its access, that rules the
  // transfer out.
  EXPECT_EQ(probe->Read(answer, 10), TransferResult::FailedAtOnce);
  EXPECT_EQ(blocking->Read(answer, 10), TransferResult::FailedAtOnce);
}

TEST_F(HidFileTest, ACancelFromAnotherThreadEndsTheTransferAndEveryLaterOne) {
  // Without this the fake would let the timed wait run out at once, and the read could end as
  // TimedOut before the cancel came.
  fake.BlockTimedWaits();
  auto reader = Open(HidAccess::Read, HidUse::Transfers);
  HidReport answer = Sentinel();
  auto reading = std::async(std::launch::async, [&] { return reader->Read(answer, 60000); });
  // Makes sure the read is under way; a cancel that came before it would test the refusal of later
  // reads instead.
  fake.AwaitPendingTransfer(kWidePath);
  reader->Cancel();
  EXPECT_EQ(fake.TransfersInFlight(), 0) << "Cancel returns once the transfer has ended";
  EXPECT_EQ(reading.get(), TransferResult::Ended);
  EXPECT_EQ(answer, Sentinel());
  // Taken after the first cancel, so that the last check sees only calls made by the second one.
  const int cancels = fake.CancelCalls();
  EXPECT_EQ(reader->Read(answer, 60000), TransferResult::FailedAtOnce);
  reader->Cancel();
  EXPECT_EQ(fake.CancelCalls(), cancels) << "nothing under way, nothing asked of the system";
}

// ---- the blocking write handle ----

TEST_F(HidFileTest, TheBlockingHandleWritesSynchronously) {
  auto writer = Open(HidAccess::Write, HidUse::BlockingWrites);
  EXPECT_EQ(writer->Write(Request(), kForever), TransferResult::Done);
  EXPECT_EQ(fake.Written(kWidePath).size(), 1U);
  // A synchronous write blocks inside WriteFile itself, with no event to wait for.
  EXPECT_TRUE(fake.TransferWaits().empty());
}

TEST_F(HidFileTest, ACancelCatchesASynchronousWriteThatItCameBefore) {
  // Once past its entry, the write would block until cancelled, so only a cancel can end it.
  fake.SetWriteTiming(kWidePath, Timing::Never);
  fake.HoldSynchronousWritesAtEntry();  // until a cancel has found nothing to cancel
  auto writer = Open(HidAccess::Write, HidUse::BlockingWrites);
  auto writing = std::async(std::launch::async, [&] { return writer->Write(Request(), kForever); });
  // Returns while the write is still held at its entry, so the cancel below starts before there is
  // anything for the system to cancel.
  fake.AwaitPendingTransfer(kWidePath);
  writer->Cancel();
  EXPECT_EQ(fake.TransfersInFlight(), 0) << "Cancel returns once the write has left WriteFile";
  EXPECT_EQ(writing.get(), TransferResult::Ended);
  // A lower bound, since the number of further tries depends on how the two threads run. The first
  // finds nothing and lets the write go on; a later one has to end it.
  EXPECT_GE(fake.CancelCalls(), 2) << "the first cancel came too early";
}

}  // namespace
}  // namespace VexoLib::testing
