// Device-change events from a watched /dev folder, and the registration that asks for them.
#include <chrono>
#include <condition_variable>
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
  std::optional<DWORD> Next() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !codes_.empty(); })) {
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
