// A fake of the system functions the Windows rules call (SystemCalls.h), strict where Windows
// is strict: SetupAPI checks every cbSize, a set made without DIGCF_PRESENT lists interfaces that
// are gone, CreateFileW enforces share modes, a synchronous handle blocks where Windows would,
// RegisterDeviceNotificationW delivers only what its filter asks for. What a real system would
// do badly (block for ever, write into a record already released) is recorded as a violation,
// never hung on: the tests assert that there are none.
//
// Time is the fake's own: a timed wait that nothing can end runs out at once, unless the test
// says that waits are ended only by what other threads do (BlockTimedWaits).
//
// One instance at a time; its tables reach it from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "SystemCalls.h"

namespace VexoLib::testing {

namespace w = platform::win32;

// A HID interface as the fake lists it, with the device behind it.
struct FakeInterface {
  std::u16string path;
  bool present = true;
  // The device is still listed but its interface is not (Wine 8 keeps an unplugged device in a
  // DIGCF_PRESENT set and drops only its interface): interface and device indices then differ.
  bool interfaceGone = false;
  // The SPDRP_HARDWAREID value: these IDs as a multi-string, or `rawHardwareIds` as they are.
  std::vector<std::u16string> hardwareIds;
  std::optional<std::vector<std::uint8_t>> rawHardwareIds;
  bool hardwareIdsUnreadable = false;
  // Size replies that lie: what the size calls report instead of the real size.
  std::optional<w::DWORD> reportedHardwareIdSize;
  std::optional<w::DWORD> reportedDetailSize;
  // The second detail call passes its checks, writes part of the path and fails.
  bool detailFillFails = false;
  // What CreateFileW of the path fails with.
  w::DWORD openError = w::ERROR_SUCCESS;
  // What ReadFile and WriteFile fail with at once (the device went).
  w::DWORD transferError = w::ERROR_SUCCESS;
  // The device's SPDRP_LOCATION_INFORMATION (none when empty) and the serial string its HID
  // class driver reports (HidD_GetSerialNumberString fails when empty).
  std::u16string location;
  std::u16string serialNumber;
};

// When a transfer ends, seen from the call that starts it.
enum class Timing {
  AtOnce,            // already possible: the call completes it
  WhileWaiting,      // pending; a wait for it sees it end
  AtTheDeadline,     // pending; it ends just as a timed wait for it runs out
  BeforeTheCancel,   // pending through every wait; it ends just before a cancel reaches it
  Never,             // pending until cancelled
};

struct CreateFileCall {
  std::u16string path;
  w::DWORD access = 0;
  w::DWORD share = 0;
  bool securityAttributes = false;
  w::DWORD disposition = 0;
  w::DWORD flags = 0;
  bool templateFile = false;
};

struct ClassDevsCall {
  std::optional<w::GUID> classGuid;
  bool enumerator = false;
  bool parent = false;
  w::DWORD flags = 0;
};

struct MessageBoxCall {
  w::HWND owner = nullptr;
  std::u16string text;
  std::optional<std::u16string> caption;  // empty optional: a null caption
  w::UINT type = 0;
};

class FakeWindows {
 public:
  FakeWindows();
  ~FakeWindows();
  FakeWindows(const FakeWindows&) = delete;
  FakeWindows& operator=(const FakeWindows&) = delete;

  // The tables that reach the fake.
  static const w::Kernel32Calls& Kernel32();
  static const w::SetupApiCalls& SetupApi();
  static w::RegisterDeviceNotificationWFn RegisterDeviceNotification();
  static w::MessageBoxWFn MessageBox();
  static const w::HidCalls& Hid();

  // ---- the machine ----
  // Listed after the interfaces plugged before it.
  void Plug(FakeInterface interface);
  // Every index from here on lists this interface again: a list without end.
  void ListWithoutEnd(FakeInterface interface);
  // A handle of another program on `path`, open from now on.
  void OpenElsewhere(const std::u16string& path, w::DWORD access, w::DWORD share);
  // An input report for every handle open for reading on `path` now.
  void SendReport(const std::u16string& path, const std::vector<std::uint8_t>& report,
                  Timing timing);
  // How the device on `path` takes the writes from now on (AtOnce unless set).
  void SetWriteTiming(const std::u16string& path, Timing timing);
  // Timed waits end only when a transfer ends or a cancel comes, as for a test whose other
  // thread does that.
  void BlockTimedWaits();
  // A synchronous write stops on its way into WriteFile until a cancel has found nothing to
  // cancel: the cancel came first.
  void HoldSynchronousWritesAtEntry();

  // Another process holds the named mutex.
  void HoldMutexElsewhere(const std::u16string& name);
  // That process ended without releasing it; another one still has it open.
  void AbandonMutexElsewhere(const std::u16string& name);
  // The mutex belongs to another user: opening or creating it is denied.
  void DenyMutex(const std::u16string& name);

  w::HWND NewWindow();
  // Whether the arrival of a HID interface would be told to `window`.
  bool HidArrivalReaches(w::HWND window) const;

  // ---- what happened ----
  std::vector<CreateFileCall> CreateFileCalls() const;
  std::vector<ClassDevsCall> ClassDevsCalls() const;
  std::vector<MessageBoxCall> MessageBoxes() const;
  // The time-outs of the waits for transfer events, in order.
  std::vector<w::DWORD> TransferWaits() const;
  int CancelCalls() const;
  // Transfers started and not yet over for their caller: pending, ended but not collected by
  // GetOverlappedResult, or a synchronous write that has not returned from WriteFile.
  int TransfersInFlight() const;
  // The reports written to `path`, in order.
  std::vector<std::vector<std::uint8_t>> Written(const std::u16string& path) const;
  // Mutexes that exist now, and whether one is held, by anyone.
  bool MutexExists(const std::u16string& name) const;
  bool MutexHeld(const std::u16string& name) const;
  std::vector<std::u16string> MutexNames() const;
  // Handles and sets still open, by kind: files, events, mutexes, device information sets.
  int OpenFiles() const;
  int OpenEvents() const;
  int OpenMutexHandles() const;
  int OpenSets() const;
  // What a real system would have done badly; empty when all went as it should.
  std::vector<std::string> Violations() const;

  // Blocks until a transfer on `path` is pending, or a synchronous write waits at its entry.
  void AwaitPendingTransfer(const std::u16string& path) const;

  struct State;  // the fake system, FakeWindows.cpp

 private:
  std::unique_ptr<State> state_;
};

}  // namespace VexoLib::testing
