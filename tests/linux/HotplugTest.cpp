// Device changes from a watched /dev folder, and the windows that are told of them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Platform.h"
#include "TempDir.h"
#include "linux/HidChanges.h"
#include "linux/HotplugMonitor.h"

namespace {

using namespace VexoLib::platform;
using linux_backend::HidChange;
using linux_backend::HotplugMonitor;

class Changes {
 public:
  void Push(HidChange change) {
    {
      std::lock_guard lock(mutex_);
      changes_.push_back(change);
    }
    changed_.notify_all();
  }
  std::optional<HidChange> Next(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, within, [&] { return !changes_.empty(); })) return std::nullopt;
    const HidChange change = changes_.front();
    changes_.pop_front();
    return change;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<HidChange> changes_;
};

TEST(HotplugTest, HidrawNodesThatComeAndGoAreReportedInOrder) {
  TempDir dev;
  Changes changes;
  auto monitor = HotplugMonitor::Start(dev.Path(), [&](HidChange c) { changes.Push(c); });
  ASSERT_TRUE(monitor);

  dev.Write("hidraw5", "");
  EXPECT_EQ(changes.Next(), HidChange::Arrival);
  dev.Write("ttyS0", "");  // not a HID node: nothing
  std::filesystem::remove(dev.Path() / "ttyS0");
  std::filesystem::remove(dev.Path() / "hidraw5");
  EXPECT_EQ(changes.Next(), HidChange::Removal);
  dev.Write("hidraw6", "");
  EXPECT_EQ(changes.Next(), HidChange::Arrival);
}

// A node can come and go by a rename as well (udev renames nodes into place; a tool may move one
// aside): a name that becomes a hidraw node is an arrival, one that stops being one a removal.
TEST(HotplugTest, NodesRenamedInOrOutAreReported) {
  TempDir dev;
  TempDir elsewhere;  // on the same file system, so that a move is a rename
  Changes changes;
  auto monitor = HotplugMonitor::Start(dev.Path(), [&](HidChange c) { changes.Push(c); });
  ASSERT_TRUE(monitor);

  dev.Write(".tmp-node", "");
  std::filesystem::rename(dev.Path() / ".tmp-node", dev.Path() / "hidraw8");
  EXPECT_EQ(changes.Next(), HidChange::Arrival) << "renamed into place";
  std::filesystem::rename(dev.Path() / "hidraw8", elsewhere.Path() / "hidraw8");
  EXPECT_EQ(changes.Next(), HidChange::Removal) << "moved out of the folder";
  std::filesystem::rename(elsewhere.Path() / "hidraw8", dev.Path() / "hidraw9");
  EXPECT_EQ(changes.Next(), HidChange::Arrival) << "moved into the folder";
  std::filesystem::rename(dev.Path() / "hidraw9", dev.Path() / "old-node");
  EXPECT_EQ(changes.Next(), HidChange::Removal) << "renamed to a name that is no node";
  EXPECT_EQ(changes.Next(std::chrono::milliseconds(100)), std::nullopt);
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
  Changes changes;
  auto monitor = HotplugMonitor::Start(dev.Path(), [&](HidChange c) { changes.Push(c); });
  ASSERT_TRUE(monitor);
  const auto node = dev.Path() / "hidraw7";

  ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0)), 0);
  EXPECT_EQ(changes.Next(), HidChange::Arrival);  // there, but not for this user yet
  ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
  EXPECT_EQ(changes.Next(), HidChange::Arrival);  // now it can be opened
  ASSERT_EQ(::chmod(node.c_str(), 0640), 0);      // still accessible: nothing new
  ASSERT_EQ(::chmod(node.c_str(), 0), 0);         // taken away: nothing to re-examine
  std::filesystem::remove(node);
  EXPECT_EQ(changes.Next(), HidChange::Removal);
  EXPECT_EQ(changes.Next(std::chrono::milliseconds(100)), std::nullopt);
}

TEST(HotplugTest, FolderThatCannotBeWatchedGivesNoMonitor) {
  TempDir dev;
  EXPECT_FALSE(HotplugMonitor::Start(dev.Path() / "missing", [](HidChange) {}));
  EXPECT_FALSE(linux_backend::HidChangeNotifier((dev.Path() / "missing").string())
                   .Subscribe(reinterpret_cast<WindowHandle>(0x10)));
}

// A subscribed window hears of every change once, however often it subscribed, through its
// thread's message loop.
TEST(HotplugTest, SubscribedWindowIsPostedEachChangeOnce) {
  TempDir dev;
  std::vector<std::uintptr_t> heard;
  const WindowHandle window = CreateMessageWindow(
      [&](WindowHandle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) -> std::intptr_t {
        if (msg != kWmDeviceChange) return 0;
        heard.push_back(wParam);
        if (heard.size() == 2) PostQuit(0);
        return 0;
      });
  ASSERT_NE(window, nullptr);
  linux_backend::HidChangeNotifier notifier(dev.Path().string());
  ASSERT_TRUE(notifier.Subscribe(window));
  ASSERT_TRUE(notifier.Subscribe(window));
  const TimerId giveUp = SetThreadTimer(5000, [] { PostQuit(1); });

  dev.Write("hidraw3", "");
  std::filesystem::remove(dev.Path() / "hidraw3");
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(heard, (std::vector<std::uintptr_t>{kDbtDeviceArrival, kDbtDeviceRemoveComplete}));
  KillThreadTimer(giveUp);
  DestroyMessageWindow(window);
}

TEST(HotplugTest, SubscriptionNeedsAWindow) { EXPECT_FALSE(SubscribeToHidChanges(nullptr)); }

}  // namespace
