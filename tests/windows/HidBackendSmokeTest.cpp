// The HID calls of the seam through the real SetupAPI and kernel32, against the two virtual HID
// devices that Wine presents: a mouse (vendor 845E, product 0001) and a keyboard (0002).
// Finding them proves the run-time bindings and the record sizes; their device paths prove
// that the detail record is read where the system wrote it; the opens and a read that times
// out, or is cancelled, prove the flags and the overlapped path on the system's own I/O.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "Platform.h"

namespace VexoLib::testing {
namespace {

using namespace platform;

constexpr const char* kHidInterfaceClass = "{4d1e55b2-f16f-11cf-88cb-001111000030}";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The first interface whose first hardware ID holds `id`, without regard to case.
HidInterface Find(const std::string& id) {
  for (const auto& i : EnumerateHidInterfaces()) {
    if (!i.hardwareIds.empty() && Lower(i.hardwareIds[0]).find(Lower(id)) != std::string::npos) {
      return i;
    }
  }
  return {};
}

TEST(HidBackendOnWine, EachVirtualDeviceIsListedWithItsIdsAndItsOwnPath) {
  const HidInterface mouse = Find("VID_845E&PID_0001");
  const HidInterface keyboard = Find("vid_845e&pid_0002");
  ASSERT_FALSE(mouse.path.empty());
  ASSERT_FALSE(keyboard.path.empty());
  EXPECT_EQ(Lower(mouse.path).rfind("\\\\?\\hid#vid_845e&pid_0001", 0), 0U) << mouse.path;
  EXPECT_NE(Lower(mouse.path).find(kHidInterfaceClass), std::string::npos) << mouse.path;
  // The second interface: the interface and device records of one index belong together.
  EXPECT_EQ(Lower(keyboard.path).rfind("\\\\?\\hid#vid_845e&pid_0002", 0), 0U) << keyboard.path;
  EXPECT_EQ(Lower(mouse.hardwareIds[0]).rfind("hid\\vid_845e&pid_0001", 0), 0U);
  EXPECT_TRUE(Find("Vid_04d8&Pid_f1c5").path.empty()) << "no Vexo bridge here";
}

TEST(HidBackendOnWine, TheMouseOpensForEveryUseAndAPathThatIsNotThereDoesNot) {
  const std::string path = Find("VID_845E&PID_0001").path;
  ASSERT_FALSE(path.empty());
  // All at once, as a query, an exchange and a test-open may be.
  std::vector<std::unique_ptr<HidDevice>> open;
  for (const HidUse use : {HidUse::Probe, HidUse::Transfers}) {
    for (const HidAccess access : {HidAccess::Read, HidAccess::Write}) {
      HidOpened opened = OpenHid(path, access, use);
      EXPECT_EQ(opened.error, HidOpenError::None);
      open.push_back(std::move(opened.device));
    }
  }
  HidOpened blocking = OpenHid(path, HidAccess::Write, HidUse::BlockingWrites);
  EXPECT_EQ(blocking.error, HidOpenError::None);
  EXPECT_EQ(OpenHid("\\\\?\\hid#vid_04d8&pid_f1c5#0&0&0&0#" + std::string(kHidInterfaceClass),
                    HidAccess::Read, HidUse::Probe)
                .error,
            HidOpenError::NotFound);
  EXPECT_EQ(OpenHid("", HidAccess::Read, HidUse::Probe).error, HidOpenError::NotFound);
}

TEST(HidBackendOnWine, AReadThatNothingAnswersTimesOutOrIsCancelled) {
  const std::string path = Find("VID_845E&PID_0001").path;
  ASSERT_FALSE(path.empty());
  HidOpened reader = OpenHid(path, HidAccess::Read, HidUse::Transfers);
  ASSERT_EQ(reader.error, HidOpenError::None);
  HidReport report{};
  report.fill(0xA5);
  EXPECT_EQ(reader.device->Read(report, 50), TransferResult::TimedOut);
  EXPECT_EQ(report[0], 0xA5) << "written only when a report came";

  // A read without a time-out ends only by the cancel, however early that comes: the cancel
  // tries until the read has ended, and a read it came before fails at once.
  std::promise<void> starting;
  auto reading = std::async(std::launch::async, [&] {
    starting.set_value();
    return reader.device->Read(report, kForever);
  });
  starting.get_future().wait();
  reader.device->Cancel();
  const TransferResult ended = reading.get();
  EXPECT_TRUE(ended == TransferResult::Ended || ended == TransferResult::FailedAtOnce);
  EXPECT_EQ(reader.device->Read(report, 50), TransferResult::FailedAtOnce);
}

}  // namespace
}  // namespace VexoLib::testing
