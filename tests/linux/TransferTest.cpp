// Transfers on a device node: overlapped and synchronous reads and writes, their time-outs,
// cancellation and the ending of a node whose device has gone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "NodePair.h"
#include "TempDir.h"
#include "Utf16.h"

namespace {

using namespace vexo_test;

using Buffer = std::array<std::uint8_t, 65>;

struct Overlapped {
  Owned event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED record{};
  Overlapped() { record.hEvent = event.h; }
  DWORD Wait(DWORD ms) { return WaitForSingleObject(event.h, ms); }
};

Buffer Request(std::uint8_t code) {
  Buffer report{};
  report[1] = code;
  std::fill(report.begin() + 2, report.end(), std::uint8_t{0xFF});
  return report;
}

// Cancels the synchronous transfer that `worker` is blocked in, once it has started.
void CancelWhenStarted(HANDLE h) {
  while (CancelIoEx(h, nullptr) == FALSE) {
    ASSERT_EQ(GetLastError(), ERROR_NOT_FOUND);
    Sleep(1);
  }
}

class TransferTest : public ::testing::Test {
 protected:
  NodePair node;
};

TEST_F(TransferTest, OverlappedWriteSendsTheReportWithItsId) {
  Owned file(node.Adopt(GENERIC_WRITE, FILE_FLAG_OVERLAPPED));
  Overlapped ov;
  const Buffer request = Request(0xCC);
  const BOOL ok = WriteFile(file.h, request.data(), 65, nullptr, &ov.record);
  ASSERT_TRUE(ok != FALSE || GetLastError() == ERROR_IO_PENDING);
  ASSERT_EQ(ov.Wait(5000), WAIT_OBJECT_0);
  DWORD written = 0;
  EXPECT_EQ(GetOverlappedResult(file.h, &ov.record, &written, TRUE), TRUE);
  EXPECT_EQ(written, 65U);
  const auto received = node.Receive();
  ASSERT_TRUE(received);
  EXPECT_TRUE(std::equal(received->begin(), received->end(), request.begin(), request.end()));
}

TEST_F(TransferTest, ReadWaitsForTheReportAndDeliversItAfterByteZero) {
  Owned file(node.Adopt(GENERIC_READ, FILE_FLAG_OVERLAPPED));
  Overlapped ov;
  Buffer answer;
  answer.fill(0xEE);
  EXPECT_EQ(ReadFile(file.h, answer.data(), 65, nullptr, &ov.record), FALSE);
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(ov.Wait(50), WAIT_TIMEOUT);
  DWORD got = 0;
  EXPECT_EQ(GetOverlappedResult(file.h, &ov.record, &got, FALSE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

  node.Send(InputReport(0x40));
  ASSERT_EQ(ov.Wait(5000), WAIT_OBJECT_0);
  EXPECT_EQ(GetOverlappedResult(file.h, &ov.record, &got, TRUE), TRUE);
  EXPECT_EQ(got, 65U);
  EXPECT_EQ(answer[0], 0);
  const auto sent = InputReport(0x40);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), answer.begin() + 1));
}

TEST_F(TransferTest, ReportAlreadyQueuedCompletesTheReadAtOnce) {
  Owned file(node.Adopt(GENERIC_READ, FILE_FLAG_OVERLAPPED));
  node.Send(InputReport(1));
  node.Send(InputReport(2));
  for (int first : {1, 2}) {
    Overlapped ov;
    Buffer answer{};
    ASSERT_EQ(ReadFile(file.h, answer.data(), 65, nullptr, &ov.record), TRUE);
    EXPECT_EQ(ov.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(answer[1], first);  // one report per read, in order
  }
}

TEST_F(TransferTest, CancelledReadHasEndedUntouchedAndTheNextReportGoesToTheNextRead) {
  Owned file(node.Adopt(GENERIC_READ, FILE_FLAG_OVERLAPPED));
  Buffer answer;
  answer.fill(0xEE);
  {
    Overlapped ov;
    ASSERT_EQ(ReadFile(file.h, answer.data(), 65, nullptr, &ov.record), FALSE);
    ASSERT_EQ(ov.Wait(50), WAIT_TIMEOUT);
    EXPECT_EQ(CancelIoEx(file.h, &ov.record), TRUE);
    EXPECT_EQ(ov.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(GetOverlappedResult(file.h, &ov.record, nullptr, TRUE), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(CancelIoEx(file.h, &ov.record), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
  }
  EXPECT_TRUE(std::all_of(answer.begin(), answer.end(), [](auto b) { return b == 0xEE; }));

  node.Send(InputReport(7));
  Overlapped next;
  if (ReadFile(file.h, answer.data(), 65, nullptr, &next.record) == FALSE) {
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  }
  ASSERT_EQ(next.Wait(5000), WAIT_OBJECT_0);
  EXPECT_EQ(answer[1], 7);
}

TEST_F(TransferTest, WriteToAFullNodeWaitsForRoomOrForItsCancellation) {
  node.FillTowardsDevice();
  Owned file(node.Adopt(GENERIC_WRITE, FILE_FLAG_OVERLAPPED));
  const Buffer request = Request(0x34);

  Overlapped cancelled;
  ASSERT_EQ(WriteFile(file.h, request.data(), 65, nullptr, &cancelled.record), FALSE);
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(cancelled.Wait(50), WAIT_TIMEOUT);
  EXPECT_EQ(CancelIoEx(file.h, &cancelled.record), TRUE);
  EXPECT_EQ(cancelled.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(cancelled.record.Internal, ERROR_OPERATION_ABORTED);

  Overlapped completed;
  ASSERT_EQ(WriteFile(file.h, request.data(), 65, nullptr, &completed.record), FALSE);
  node.Drain();
  ASSERT_EQ(completed.Wait(5000), WAIT_OBJECT_0);
  EXPECT_EQ(GetOverlappedResult(file.h, &completed.record, nullptr, TRUE), TRUE);
}

// The programming run writes through a synchronous handle; a write that blocks there must end
// when another thread cancels the handle's transfers.
TEST_F(TransferTest, BlockedSynchronousTransfersEndWhenCancelledFromAnotherThread) {
  node.FillTowardsDevice();
  Owned file(node.Adopt(GENERIC_READ | GENERIC_WRITE, 0));
  const Buffer request = Request(0x34);
  Buffer answer{};
  std::atomic<DWORD> writeError{0};
  std::atomic<DWORD> readError{0};

  std::thread writer([&] {
    DWORD written = 0;
    EXPECT_EQ(WriteFile(file.h, request.data(), 65, &written, nullptr), FALSE);
    writeError = GetLastError();
  });
  CancelWhenStarted(file.h);
  writer.join();
  EXPECT_EQ(writeError, ERROR_OPERATION_ABORTED);

  std::thread reader([&] {
    DWORD got = 0;
    EXPECT_EQ(ReadFile(file.h, answer.data(), 65, &got, nullptr), FALSE);
    readError = GetLastError();
  });
  CancelWhenStarted(file.h);
  reader.join();
  EXPECT_EQ(readError, ERROR_OPERATION_ABORTED);
}

TEST_F(TransferTest, SynchronousReadReturnsTheReportOnceItArrives) {
  Owned file(node.Adopt(GENERIC_READ, 0));
  Buffer answer{};
  std::thread device([&] { node.Send(InputReport(9)); });
  DWORD got = 0;
  EXPECT_EQ(ReadFile(file.h, answer.data(), 65, &got, nullptr), TRUE);
  device.join();
  EXPECT_EQ(got, 65U);
  EXPECT_EQ(answer[1], 9);
}

TEST_F(TransferTest, DeviceThatGoesEndsPendingAndLaterTransfersWithNotConnected) {
  Owned file(node.Adopt(GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED));
  Overlapped reading;
  Buffer answer{};
  ASSERT_EQ(ReadFile(file.h, answer.data(), 65, nullptr, &reading.record), FALSE);
  node.Unplug();
  ASSERT_EQ(reading.Wait(5000), WAIT_OBJECT_0);
  EXPECT_EQ(GetOverlappedResult(file.h, &reading.record, nullptr, TRUE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

  Overlapped again;
  EXPECT_EQ(ReadFile(file.h, answer.data(), 65, nullptr, &again.record), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(GetOverlappedResult(file.h, &again.record, nullptr, TRUE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

  // A write to a node without its other end fails; it does not end the process with SIGPIPE.
  Overlapped writing;
  const Buffer request = Request(0xCC);
  ASSERT_EQ(WriteFile(file.h, request.data(), 65, nullptr, &writing.record), FALSE);
  ASSERT_EQ(writing.Wait(5000), WAIT_OBJECT_0);
  EXPECT_EQ(GetOverlappedResult(file.h, &writing.record, nullptr, TRUE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(TransferTest, ClosingTheHandleEndsItsTransfers) {
  Owned file(node.Adopt(GENERIC_READ, FILE_FLAG_OVERLAPPED));
  Overlapped ov;
  Buffer answer{};
  ASSERT_EQ(ReadFile(file.h, answer.data(), 65, nullptr, &ov.record), FALSE);
  HANDLE h = file.Release();
  EXPECT_EQ(CloseHandle(h), TRUE);
  EXPECT_EQ(ov.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(ov.record.Internal, ERROR_OPERATION_ABORTED);
  EXPECT_EQ(ReadFile(h, answer.data(), 65, nullptr, &ov.record), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CloseHandle(h), FALSE);
}

TEST_F(TransferTest, CallsThatDoNotFitTheHandleFailAtOnce) {
  Owned writeOnly(node.Adopt(GENERIC_WRITE, FILE_FLAG_OVERLAPPED));
  Overlapped ov;
  Buffer buffer{};
  EXPECT_EQ(ReadFile(writeOnly.h, buffer.data(), 65, nullptr, &ov.record), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(WriteFile(writeOnly.h, buffer.data(), 65, nullptr, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WriteFile(writeOnly.h, nullptr, 65, nullptr, &ov.record), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CancelIoEx(writeOnly.h, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
}

// Many request and answer exchanges against a device that answers each report: the I/O thread,
// the callers and the device run concurrently, which the thread sanitizer build checks.
TEST_F(TransferTest, ManyExchangesWithAnAnsweringDevice) {
  Owned file(node.Adopt(GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED));
  constexpr int kExchanges = 300;
  std::thread device([&] {
    for (int i = 0; i < kExchanges; ++i) {
      const auto request = node.Receive();
      if (!request) return;
      node.Send(std::vector<std::uint8_t>(request->begin() + 1, request->end()));
    }
  });
  for (int i = 0; i < kExchanges; ++i) {
    Overlapped reading;
    Overlapped writing;
    Buffer answer{};
    Buffer request = Request(0x99);
    request[2] = static_cast<std::uint8_t>(i);
    if (ReadFile(file.h, answer.data(), 65, nullptr, &reading.record) == FALSE) {
      ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    if (WriteFile(file.h, request.data(), 65, nullptr, &writing.record) == FALSE) {
      ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    ASSERT_EQ(writing.Wait(5000), WAIT_OBJECT_0);
    ASSERT_EQ(reading.Wait(5000), WAIT_OBJECT_0);
    ASSERT_EQ(GetOverlappedResult(file.h, &reading.record, nullptr, TRUE), TRUE);
    EXPECT_EQ(answer[1], 0x99);
    EXPECT_EQ(answer[2], static_cast<std::uint8_t>(i));
  }
  device.join();
}

TEST(CreateFileTest, OpensExistingNodesOnlyAndReportsWhyNot) {
  TempDir dir;
  const auto fifo = dir.Path() / "hidraw0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::u16string fifoPath = Utf8ToUtf16(fifo.string());
  const std::u16string missing = fifoPath + u"-missing";
  const std::u16string folder = Utf8ToUtf16(dir.Path().string());
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  constexpr DWORD kCreateAlways = 2;

  struct Case {
    const std::u16string* path;
    DWORD access;
    DWORD disposition;
    DWORD error;
  };
  for (const auto& c : {Case{&missing, GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
                        Case{&missing, GENERIC_WRITE, kCreateAlways, ERROR_INVALID_PARAMETER},
                        Case{&folder, GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
                        // A FIFO nobody reads cannot take a writer: the other end is not there.
                        Case{&fifoPath, GENERIC_WRITE, OPEN_EXISTING, ERROR_DEVICE_NOT_CONNECTED}}) {
    SetLastError(0);
    Owned h(CreateFileW(c.path->c_str(), c.access, kShare, nullptr, c.disposition, 0, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h.h, InvalidHandle());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "hidraw0-missing"));

  Owned reader(CreateFileW(fifoPath.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  Owned writer(CreateFileW(fifoPath.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, 0,
                           nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

}  // namespace
