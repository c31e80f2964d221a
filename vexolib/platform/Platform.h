// The one place where the library meets the operating system, in the domain's own words.
//
// The device object finds HID interfaces, opens them, writes and reads reports and cancels
// transfers through the calls of part 1; everything else it needs from the system (the clock,
// pauses, events, threads, the message loop with its timers, the debugger channel and the
// message box) is part 2. Each backend speaks its own system behind these calls: windows/ has
// the SetupAPI walk and overlapped I/O, linux/ sysfs, descriptors and poll(), sim/ the emulated
// devices on a virtual clock. Exactly one backend is linked into a binary; the build chooses
// it, nothing at run time does.
//
// Every pause, time-out and timed wait of the library goes through these calls: that is what
// lets the simulated backend run a 600 s time-out in no real time at all. A wait that runs out
// of time looks once more for what it waited for before it reports a time-out, so a process
// that was stopped (SIGSTOP, a debugger) and resumed after the deadline still sees a completion
// that arrived meanwhile.
//
// Strings are UTF-8. Unless a call says otherwise, it may be made from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace VexoLib::platform {

// A time-out that never runs out.
inline constexpr std::uint32_t kForever = 0xFFFFFFFFU;

// A system library or function that the backend binds at run time is missing. Raised by the
// calls that need it; the device object's guards catch it like any other error.
class BindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ==== 1. HID devices ===========================================================================

// One report on the wire: byte 0 the report ID (always 0 here), bytes 1 to 64 the message.
inline constexpr std::size_t kHidReportSize = 65;
using HidReport = std::array<std::uint8_t, kHidReportSize>;

// One HID interface as the system lists it.
struct HidInterface {
  // What OpenHid takes. Empty when the system listed the interface but could not tell its
  // path: it can still be matched, and every open of it fails with NotFound.
  std::string path;
  // The interface's hardware IDs, the most specific first, as the Windows HID class builds
  // them (on USB: HID\VID_04D8&PID_F1C5&REV_0100, then HID\VID_04D8&PID_F1C5, ...). Empty when
  // the system could not tell them.
  std::vector<std::string> hardwareIds;
};

// The HID interfaces present now, in the system's own order (on Windows the SetupAPI index
// order, on Linux the hidraw number order). Empty when there are none. Throws (BindingError or
// another std::exception) only when the system's enumeration cannot be used at all.
std::vector<HidInterface> EnumerateHidInterfaces();

// What a caller looks for among the interfaces, so that a backend can spare the reads that only
// the others would need (on Linux the USB devices above every HID device of the machine).
struct HidWanted {
  // Interfaces whose first hardware ID can contain this text, compared without regard to case
  // (ASCII); empty: any.
  std::string id;
  // The interface at this path alone; empty: any.
  std::string path;
};
// As EnumerateHidInterfaces, in the same order, but the backend may leave out any interface
// that is certainly not wanted. The caller still tests each one it gets.
std::vector<HidInterface> EnumerateHidInterfaces(const HidWanted& wanted);

// Where an interface's device is plugged and its serial number, as far as the system can tell
// (empty otherwise): on Linux the USB port path as sysfs names the USB device ("1-4.2") and its
// USB serial string; on Windows the device's location and its HID serial string. It may look at
// the device itself (Windows opens it, without access), so a caller asks for the interfaces it
// cares about, not for every one listed. Never throws for a path that is not there.
struct HidIdentity {
  std::string location;
  std::string serialNumber;
};
HidIdentity DescribeHidInterface(const std::string& path);

enum class HidAccess { Read, Write };

// What an open handle is for; the backend opens it accordingly.
enum class HidUse {
  Probe,           // to see whether it opens: closed at once, nothing is transferred
  Transfers,       // reads and writes, each with a time-out
  BlockingWrites,  // writes only, each waiting as long as the device takes (kForever)
};

enum class HidOpenError {
  None,
  NotFound,  // no such interface
  Gone,      // the interface is there but its device is no longer connected
  Denied,    // this user may not open it, or the system holds it for itself
  Busy,      // another process's programming run holds it (see ClaimHidInterface)
  Failed,    // any other reason
};

enum class TransferResult {
  Done,          // the report went out, or one came in
  FailedAtOnce,  // the system refused the transfer when it was asked for
  Ended,         // it was under way and ended without its report: the device went, or Cancel
  TimedOut,      // still under way when the time ran out; it has been cancelled and has ended
};

// An open HID interface. One thread makes its transfers, one at a time; Cancel may come from
// any other thread. Closing it (destruction) ends nothing under way: no transfer may be under
// way then.
class HidDevice {
 public:
  struct Impl;  // the backend's
  explicit HidDevice(std::unique_ptr<Impl> impl);
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  // Sends `report` as it is. Opened for Transfers: waits at most `timeoutMs`. Opened for
  // BlockingWrites: `timeoutMs` is kForever and the write waits as long as the device takes.
  TransferResult Write(const HidReport& report, std::uint32_t timeoutMs);
  // Receives one input report, waiting at most `timeoutMs`: byte 0 becomes 0, bytes 1 to 64
  // the report's data (a shorter report leaves the rest 0). `report` is written only when the
  // result is Done. Reports are queued for each open handle from its open on.
  TransferResult Read(HidReport& report, std::uint32_t timeoutMs);
  // Ends the transfer under way (it gives Ended) and makes every later one fail at once.
  // Returns once the transfer under way has ended. Any number of times, from any thread.
  void Cancel();

 private:
  std::unique_ptr<Impl> impl_;
};

struct HidOpened {
  std::unique_ptr<HidDevice> device;  // set exactly when error is None
  HidOpenError error = HidOpenError::Failed;
};

// Opens `path` for one kind of access, shared with every other handle for reading and for
// writing, never creating anything.
HidOpened OpenHid(const std::string& path, HidAccess access, HidUse use);

// Held by a programming run for as long as it lasts: while it exists, every other process's
// OpenHid of the same interface fails with Busy and its ClaimHidInterface gets Busy too. The
// holder's own process is not affected.
class HidClaim {
 public:
  struct Impl;  // the backend's
  explicit HidClaim(std::unique_ptr<Impl> impl);
  ~HidClaim();  // releases it
  HidClaim(const HidClaim&) = delete;
  HidClaim& operator=(const HidClaim&) = delete;

 private:
  std::unique_ptr<Impl> impl_;
};

struct HidClaimed {
  std::unique_ptr<HidClaim> claim;  // set exactly when error is None
  HidOpenError error = HidOpenError::Failed;
};

HidClaimed ClaimHidInterface(const std::string& path);

// Who holds the claim of `path` in another process, when the system can tell: the program's
// name and its process ID ("TILO_ZE_update, process 4711"); empty when nobody does or the
// system cannot tell (Windows: a claim is a named mutex, whose holder is not told).
std::string ClaimHolder(const std::string& path);

// Asks the system to tell `window` (see part 2) whenever a HID interface arrives or goes, by
// posting kWmDeviceChange with kDbtDeviceArrival or kDbtDeviceRemoveComplete as wParam, for
// as long as the window exists. False when it cannot (no such window). Throws BindingError
// when the system lacks the means.
using WindowHandle = void*;
bool SubscribeToHidChanges(WindowHandle window);

// ==== 2. Platform services =====================================================================

// ---- time ----
// Milliseconds on the platform's clock, from an arbitrary start; never goes back.
std::uint64_t NowMs();
void SleepMs(std::uint32_t ms);

// ---- events: a flag that threads wait for ----
class Event {
 public:
  enum class Reset {
    Manual,     // stays set until Reset
    Automatic,  // a wait that sees it set takes it, clearing it
  };
  struct Impl;  // the backend's
  explicit Event(Reset reset);  // not set
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Clear();
  // True when the event is set, or becomes set within `timeoutMs`.
  bool Wait(std::uint32_t timeoutMs);

 private:
  std::unique_ptr<Impl> impl_;
};

// ---- threads ----
// Every thread the library creates starts here, so that the simulated backend knows which
// threads take part in its clock.
std::thread StartThread(std::function<void()> body);

// ---- output ----
// One text to the debugger output channel (Windows: OutputDebugStringA; Linux: syslog at debug
// level), never to the console.
void WriteDebugText(const char* text);
// A modal box with `text` alone (no caption) and an OK button, on the calling thread; returns
// when it is closed (Linux: the text on standard error).
void ShowMessageBox(const std::string& text);

// ---- the calling thread's message loop: windows, posted messages, timers ----
// On Windows these are the thread's own queue and windows (a message-only window, SetTimer,
// GetMessageW / DispatchMessageW, window subclassing). Elsewhere platform/common keeps a queue
// per thread with the same behaviour, built on the calls above, so a simulated clock drives
// it too. Messages and ticks are dispatched only on the thread that owns the window or timer,
// and only while that thread runs or pumps its loop.
inline constexpr std::uint32_t kWmDeviceChange = 0x0219;  // WM_DEVICECHANGE
inline constexpr std::uint32_t kDbtDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDbtDeviceRemovePending = 0x8003;
inline constexpr std::uint32_t kDbtDeviceRemoveComplete = 0x8004;
inline constexpr std::uint32_t kDbtConfigChanged = 0x0018;

using WindowProc = std::function<std::intptr_t(WindowHandle window, std::uint32_t msg,
                                               std::uintptr_t wParam, std::intptr_t lParam)>;

// A message-only window owned by the calling thread; `proc` sees every message sent to it.
// Null when it cannot be made.
WindowHandle CreateMessageWindow(WindowProc proc);
bool DestroyMessageWindow(WindowHandle window);
// Replaces the window's procedure and returns the previous one (empty when there is no such
// window), which the new procedure calls first to keep the window's own handling.
WindowProc SubclassWindow(WindowHandle window, WindowProc proc);
// Queues a message for the window. False when the window is gone.
bool PostWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                       std::intptr_t lParam);
// A timer of the calling thread: `tick` runs on that thread, from its message loop, about
// every `intervalMs`. 0 when it cannot be made. A timer may be killed from any thread; a tick
// under way on its own thread then finishes.
using TimerId = std::uintptr_t;
TimerId SetThreadTimer(std::uint32_t intervalMs, std::function<void()> tick);
bool KillThreadTimer(TimerId timer);
// Dispatches the calling thread's messages and ticks until PostQuit on this thread; returns
// PostQuit's code.
int RunMessageLoop();
// Dispatches what is due now on the calling thread; false once it met a quit.
bool PumpMessages();
void PostQuit(int exitCode);
// For a host that runs a loop of its own: the calling thread's loop as a descriptor that is
// readable while a posted message or quit waits or a tick is due, and unreadable again once
// PumpMessages has taken everything that was; made at the first call on a thread, the same one
// at every later call there, above 2 and close-on-exec, closed when the thread ends. No thread
// polls anything for it. -1 where there is none: on Windows, whose thread loop is the system's;
// on the simulated platform, whose clock is not one a waiter in poll() sleeps on; and when the
// system refused one.
int MessageLoopDescriptor();
// Milliseconds until the calling thread's next tick is due, on the platform's clock: 0 when one
// is due, -1 when the thread has no timer (always -1 on Windows).
std::int32_t MillisecondsUntilNextTick();
// How late the calling thread's timers may tick, so that its loop wakes once for several; 0
// ticks each when due. No effect on Windows, whose thread loop is the system's.
void SetTimerTolerance(std::uint32_t toleranceMs);

}  // namespace VexoLib::platform
