// Claims on the real named mutexes of the system: a claim holds its mutex against every other
// thread, which is what another process sees; this process's own opens pass; a mutex another
// holder keeps makes opens and claims busy.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "BridgeClaim.h"
#include "Platform.h"
#include "Win32Api.h"

namespace VexoLib::testing {
namespace {

using namespace platform;

// Wine's virtual mouse (0001) or keyboard (0002), each test a device of its own.
std::string VirtualDevicePath(const char* product) {
  for (const auto& i : EnumerateHidInterfaces()) {
    if (!i.hardwareIds.empty() &&
        i.hardwareIds[0].find(std::string("VID_845E&PID_") + product) != std::string::npos) {
      return i.path;
    }
  }
  return {};
}

// The mutex's state as another thread finds it: WAIT_TIMEOUT while someone else holds it,
// WAIT_OBJECT_0 when it is free (and then given back), 0xFFFF when there is none.
win32::DWORD StateSeenElsewhere(const std::u16string& name) {
  return std::async(std::launch::async, [&] {
           win32::HANDLE mutex = win32::OpenMutexW(win32::SYNCHRONIZE, win32::FALSE, name.c_str());
           if (mutex == nullptr) return win32::DWORD{0xFFFF};
           const win32::DWORD wait = win32::WaitForSingleObject(mutex, 0);
           if (wait == win32::WAIT_OBJECT_0 || wait == win32::WAIT_ABANDONED) {
             win32::ReleaseMutex(mutex);
           }
           win32::CloseHandle(mutex);
           return wait;
         })
      .get();
}

TEST(ClaimsOnWine, AClaimHoldsItsMutexAgainstOthersButNotThisProcess) {
  const std::string path = VirtualDevicePath("0001");
  ASSERT_FALSE(path.empty());
  const std::u16string name = win32::ClaimName(path);
  {
    HidClaimed claimed = ClaimHidInterface(path);
    ASSERT_EQ(claimed.error, HidOpenError::None);
    EXPECT_EQ(StateSeenElsewhere(name), win32::WAIT_TIMEOUT);
    EXPECT_EQ(std::async(std::launch::async, [&] {
                return OpenHid(path, HidAccess::Write, HidUse::Probe).error;
              }).get(),
              HidOpenError::None);
  }
  EXPECT_EQ(StateSeenElsewhere(name), 0xFFFFU) << "released and gone";
}

TEST(ClaimsOnWine, AMutexHeldElsewhereMakesOpensAndClaimsBusy) {
  const std::string path = VirtualDevicePath("0002");
  ASSERT_FALSE(path.empty());
  const std::u16string name = win32::ClaimName(path);
  // Held by a thread that is not this process's claim, as another process would hold it.
  std::promise<void> held;
  std::promise<void> done;
  std::thread holder([&] {
    win32::HANDLE mutex = win32::CreateMutexW(nullptr, win32::TRUE, name.c_str());
    held.set_value();
    done.get_future().wait();
    win32::ReleaseMutex(mutex);
    win32::CloseHandle(mutex);
  });
  held.get_future().wait();
  EXPECT_EQ(OpenHid(path, HidAccess::Read, HidUse::Transfers).error, HidOpenError::Busy);
  EXPECT_EQ(ClaimHidInterface(path).error, HidOpenError::Busy);
  done.set_value();
  holder.join();
  EXPECT_EQ(OpenHid(path, HidAccess::Read, HidUse::Transfers).error, HidOpenError::None);
}

}  // namespace
}  // namespace VexoLib::testing
