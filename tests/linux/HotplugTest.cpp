// Device-change events from a watched /dev folder, and the registration that asks for them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include "NodePair.h"
#include "TempDir.h"
#include "linux/HotplugMonitor.h"

namespace {

using namespace vexo_test;
using linux_backend::HotplugMonitor;

class Codes {
 public:
  void Push(DWORD code) {
    {
      std::lock_guard lock(mutex_);
      codes_.push_back(code);
    }
    changed_.notify_all();
  }
  std::optional<DWORD> Next(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, within, [&] { return !codes_.empty(); })) {
      return std::nullopt;
    }
    const DWORD code = codes_.front();
    codes_.pop_front();
    return code;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<DWORD> codes_;
};

TEST(HotplugTest, HidrawNodesThatComeAndGoAreReportedInOrder) {
  TempDir dev;
  Codes codes;
  auto monitor = HotplugMonitor::Start(dev.Path(), [&](DWORD code) { codes.Push(code); });
  ASSERT_TRUE(monitor);

  dev.Write("hidraw5", "");
  EXPECT_EQ(codes.Next(), DBT_DEVICEARRIVAL);
  dev.Write("ttyS0", "");  // not a HID node: nothing
  std::filesystem::remove(dev.Path() / "ttyS0");
  std::filesystem::remove(dev.Path() / "hidraw5");
  EXPECT_EQ(codes.Next(), DBT_DEVICEREMOVECOMPLETE);
  dev.Write("hidraw6", "");
  EXPECT_EQ(codes.Next(), DBT_DEVICEARRIVAL);
}

// udev grants the logged-in user access a little after the node appears; the host must hear of
// the device again then, or it would stay unusable. Root may open anything, so the case runs as
// an unprivileged user: as root the test runs itself again as nobody.
TEST(HotplugTest, NodeThatBecomesAccessibleIsAnnouncedAgain) {
  if (::geteuid() == 0) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread runs while the test starts itself
    if (std::system((asNobody + "test -x " + self + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "the test program cannot be run by an unprivileged user here";
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): as above
    EXPECT_EQ(std::system((asNobody + self +
                           " --gtest_filter=HotplugTest.NodeThatBecomesAccessibleIsAnnouncedAgain")
                              .c_str()),
              0);
    return;
  }
  TempDir dev;
  Codes codes;
  auto monitor = HotplugMonitor::Start(dev.Path(), [&](DWORD code) { codes.Push(code); });
  ASSERT_TRUE(monitor);
  const auto node = dev.Path() / "hidraw7";

  ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0)), 0);
  EXPECT_EQ(codes.Next(), DBT_DEVICEARRIVAL);  // there, but not for this user yet
  ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
  EXPECT_EQ(codes.Next(), DBT_DEVICEARRIVAL);  // now it can be opened
  ASSERT_EQ(::chmod(node.c_str(), 0640), 0);   // still accessible: nothing new
  ASSERT_EQ(::chmod(node.c_str(), 0), 0);      // taken away: nothing to re-examine
  std::filesystem::remove(node);
  EXPECT_EQ(codes.Next(), DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(codes.Next(std::chrono::milliseconds(100)), std::nullopt);
}

TEST(HotplugTest, FolderThatCannotBeWatchedGivesNoMonitor) {
  TempDir dev;
  EXPECT_FALSE(HotplugMonitor::Start(dev.Path() / "missing", [](DWORD) {}));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(HotplugTest, RegistrationNeedsAWindowAndTheInterfaceFilter) {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  EXPECT_EQ(RegisterDeviceNotificationUM(nullptr, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  int window = 0;
  filter.dbcc_size = 28;
  EXPECT_EQ(RegisterDeviceNotificationUM(&window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
  filter.dbcc_size = sizeof filter;
  EXPECT_NE(RegisterDeviceNotificationUM(&window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
}

}  // namespace
