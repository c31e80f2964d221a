// Transfers on a stand-in node: reports in and out, time-outs, cancellation and a device that
// goes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Blocked.h"
#include "NodePair.h"

namespace {

using namespace vexo_test;

HidReport Untouched() {
  HidReport report{};
  report.fill(0xEE);
  return report;
}

bool IsUntouched(const HidReport& report) {
  return std::all_of(report.begin(), report.end(), [](auto b) { return b == 0xEE; });
}

class TransferTest : public ::testing::Test {
 protected:
  NodePair node;
};

TEST_F(TransferTest, WriteSendsTheReportAsItIsWithItsId) {
  auto device = node.Host();
  const HidReport request = Request(0xCC);
  EXPECT_EQ(device->Write(request, 1000), TransferResult::Done);
  const auto received = node.Receive();
  ASSERT_TRUE(received);
  EXPECT_TRUE(std::equal(received->begin(), received->end(), request.begin(), request.end()));
}

// hidraw gives a report of a device without numbered reports without its ID byte.
TEST_F(TransferTest, ReportWithoutIdArrivesFromByteOneWithByteZeroClear) {
  auto device = node.Host();
  for (const std::size_t size : {64U, 10U}) {
    node.Send(InputReport(0x40, size));
    HidReport report = Untouched();
    ASSERT_EQ(device->Read(report, 1000), TransferResult::Done);
    EXPECT_EQ(report[0], 0);
    const auto sent = InputReport(0x40, size);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), report.begin() + 1));
    EXPECT_TRUE(std::all_of(report.begin() + 1 + static_cast<long>(size), report.end(),
                            [](auto b) { return b == 0; }));
  }
}

TEST_F(TransferTest, ReadWaitsForItsReportAndTimesOutWithoutTouchingTheReport) {
  auto device = node.Host();
  HidReport report = Untouched();
  EXPECT_EQ(device->Read(report, 30), TransferResult::TimedOut);
  EXPECT_EQ(device->Read(report, 0), TransferResult::TimedOut);
  EXPECT_TRUE(IsUntouched(report));

  std::thread answering([&] {
    SleepMs(20);
    node.Send(InputReport(7));
  });
  EXPECT_EQ(device->Read(report, 5000), TransferResult::Done);
  answering.join();
  EXPECT_EQ(report[1], 7);
}

// poll() counts whole milliseconds: what is left of a deadline is rounded up, or a wait could
// end just before it and a report that comes in that last millisecond would be a time-out. A
// short time-out leaves less than its last millisecond by the time poll() is called, so every
// round shows it; the lower bound holds on any machine, however loaded.
TEST_F(TransferTest, ATransferThatTimesOutHasWaitedItsWholeTimeOut) {
  using std::chrono::steady_clock;
  node.FillTowardsDevice();
  auto device = node.Host();
  for (const std::uint32_t timeoutMs : {1U, 2U, 3U}) {
    auto shortestRead = steady_clock::duration::max();
    auto shortestWrite = steady_clock::duration::max();
    for (int round = 0; round < 10; ++round) {
      HidReport report{};
      const auto readFrom = steady_clock::now();
      ASSERT_EQ(device->Read(report, timeoutMs), TransferResult::TimedOut);
      shortestRead = std::min(shortestRead, steady_clock::now() - readFrom);
      const auto writeFrom = steady_clock::now();
      ASSERT_EQ(device->Write(Request(0x34), timeoutMs), TransferResult::TimedOut);
      shortestWrite = std::min(shortestWrite, steady_clock::now() - writeFrom);
    }
    EXPECT_GE(shortestRead, std::chrono::milliseconds(timeoutMs)) << "read, time-out " << timeoutMs;
    EXPECT_GE(shortestWrite, std::chrono::milliseconds(timeoutMs)) << "write, time-out " << timeoutMs;
  }
}

TEST_F(TransferTest, ReportsComeOneReadEachInOrderAndAQueuedOneNeedsNoTime) {
  auto device = node.Host();
  node.Send(InputReport(1));
  node.Send(InputReport(2));
  for (const int first : {1, 2}) {
    HidReport report{};
    ASSERT_EQ(device->Read(report, 0), TransferResult::Done);
    EXPECT_EQ(report[1], first);
  }
}

TEST_F(TransferTest, WriteToAFullNodeWaitsForRoomUntilItsDeadline) {
  node.FillTowardsDevice();
  auto device = node.Host();
  const HidReport request = Request(0x34);
  EXPECT_EQ(device->Write(request, 30), TransferResult::TimedOut);

  // A blocking write waits as long as it takes.
  std::thread draining([&] {
    SleepMs(20);
    node.Drain();
  });
  EXPECT_EQ(device->Write(request, kForever), TransferResult::Done);
  draining.join();
}

TEST_F(TransferTest, CancelEndsTheTransferUnderWayAndEveryLaterOne) {
  auto device = node.Host();
  std::atomic<pid_t> reader{0};
  std::atomic<TransferResult> result{TransferResult::Done};
  HidReport report = Untouched();
  std::thread reading([&] {
    reader = ThisThread();
    result = device->Read(report, kForever);
  });
  ASSERT_TRUE(WaitUntilSleeping(reader));
  device->Cancel();
  reading.join();
  EXPECT_EQ(result, TransferResult::Ended);
  EXPECT_TRUE(IsUntouched(report));

  // Sticky: a report that is there now is not taken, and writes fail too.
  node.Send(InputReport(3));
  EXPECT_EQ(device->Read(report, 1000), TransferResult::FailedAtOnce);
  EXPECT_EQ(device->Write(Request(0x99), 1000), TransferResult::FailedAtOnce);
  device->Cancel();
  EXPECT_FALSE(node.Receive(0));
}

// Cancel at any moment of a read's start: before it, while it begins, while it makes ready to
// wait. The read never stays waiting, and ends at once or as cancelled.
TEST(CancelRaceTest, CancelAtAnyMomentEndsTheRead) {
  for (int i = 0; i < 200; ++i) {
    NodePair node;
    auto device = node.Host();
    std::atomic<TransferResult> result{TransferResult::Done};
    std::thread reading([&] {
      HidReport report{};
      result = device->Read(report, kForever);
    });
    device->Cancel();
    reading.join();
    EXPECT_TRUE(result == TransferResult::Ended || result == TransferResult::FailedAtOnce);
  }
}

TEST_F(TransferTest, CancelEndsABlockingWriteThatWaitsForRoom) {
  node.FillTowardsDevice();
  auto device = node.Host();
  std::atomic<pid_t> writer{0};
  std::atomic<TransferResult> result{TransferResult::Done};
  std::thread writing([&] {
    writer = ThisThread();
    result = device->Write(Request(0x34), kForever);
  });
  ASSERT_TRUE(WaitUntilSleeping(writer));
  device->Cancel();
  writing.join();
  EXPECT_EQ(result, TransferResult::Ended);
}

TEST_F(TransferTest, DeviceThatGoesEndsTheReadUnderWayAndRefusesLaterTransfers) {
  auto device = node.Host();
  std::atomic<pid_t> reader{0};
  std::atomic<TransferResult> result{TransferResult::Done};
  std::thread reading([&] {
    HidReport report{};
    reader = ThisThread();
    result = device->Read(report, 5000);
  });
  ASSERT_TRUE(WaitUntilSleeping(reader));
  node.Unplug();
  reading.join();
  EXPECT_EQ(result, TransferResult::Ended);

  HidReport report{};
  EXPECT_EQ(device->Read(report, 1000), TransferResult::FailedAtOnce);
  // A write to a stand-in without its other end fails; it does not end the process (SIGPIPE).
  EXPECT_EQ(device->Write(Request(0xCC), 1000), TransferResult::FailedAtOnce);
}

TEST(PipeTransferTest, WriteToAPipeWithoutReaderFailsWithoutEndingTheProcess) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  auto device = linux_backend::MakeHidDevice(UniqueFd(fds[1]));
  ::close(fds[0]);
  EXPECT_EQ(device->Write(Request(0xCC), 1000), TransferResult::FailedAtOnce);
}

// Many exchanges against a device that answers each report, while the device runs on its own
// thread: the thread sanitizer build checks the transfers' hand-offs.
TEST_F(TransferTest, ManyExchangesWithAnAnsweringDevice) {
  auto writer = node.Host();
  constexpr int kExchanges = 300;
  std::thread answering([&] {
    for (int i = 0; i < kExchanges; ++i) {
      const auto request = node.Receive();
      if (!request) return;
      node.Send(std::vector<std::uint8_t>(request->begin() + 1, request->end()));
    }
  });
  for (int i = 0; i < kExchanges; ++i) {
    HidReport request = Request(0x99);
    request[2] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(writer->Write(request, 5000), TransferResult::Done);
    HidReport answer{};
    ASSERT_EQ(writer->Read(answer, 5000), TransferResult::Done);
    EXPECT_EQ(answer[1], 0x99);
    EXPECT_EQ(answer[2], static_cast<std::uint8_t>(i));
  }
  answering.join();
}

}  // namespace
