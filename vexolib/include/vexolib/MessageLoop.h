// The calling thread's message loop, for hosts that have no system one to run (off Windows,
// and in the tests). On Windows the thread's own loop does the same work.
//
// The update timer of a device object ticks, and its events are raised, only on the thread
// that called Init, and only while that thread runs or pumps its loop. A host that wants the
// device-change messages creates a MessageWindow on that thread and passes its handle to Init.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Export.h"
#include "VexoDevice.h"

namespace VexoLib {

// Messages and event codes a window may receive.
inline constexpr std::uint32_t kWmDeviceChange = 0x0219;  // WM_DEVICECHANGE
inline constexpr std::uint32_t kDbtDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDbtDeviceRemovePending = 0x8003;
inline constexpr std::uint32_t kDbtDeviceRemoveComplete = 0x8004;
inline constexpr std::uint32_t kDbtConfigChanged = 0x0018;
// The first message number free for a host's own use (WM_APP).
inline constexpr std::uint32_t kWmApp = 0x8000;

// Dispatches the calling thread's messages and ticks until PostQuit on this thread; returns
// the code given to PostQuit.
VEXOLIB_API int RunMessageLoop();
// Dispatches what is due now on the calling thread and returns at once; false when it met a
// quit posted with PostQuit.
VEXOLIB_API bool PumpMessages();
// Makes the calling thread's loop end once the messages posted before are dispatched.
VEXOLIB_API void PostQuit(int exitCode);

// ---- Driving the loop from a host's own event loop (GLib, Qt, asio, poll) ----
// Such a host neither runs RunMessageLoop nor pumps on a timer of its own: it watches the
// descriptor below among its own sources and calls PumpMessages whenever it is readable. A
// false from PumpMessages is a PostQuit on this thread, for the host to end its loop.
//
// The calling thread's loop as a file descriptor, for reading (POLLIN, G_IO_IN, a
// QSocketNotifier::Read, an asio descriptor's wait_read). It becomes readable when something is
// due on this thread: a message posted to one of its windows (from any thread), a PostQuit, or a
// tick of one of its timers (a LoopTimer, the update timer of a device object it called Init
// on); and it stays readable until PumpMessages has dispatched all of that. It is unreadable
// while nothing is due, so a host that waits on it wakes for due work only.
//
// Only this thread's loop: other threads have descriptors of their own, and only this thread
// may pump it. Made at the first call on this thread, the same one at every later call; it
// belongs to the library, which closes it when the thread ends: never read, write or close it,
// and stop watching it before the thread ends. It is above 2 and close-on-exec.
//
// -1 where there is no such descriptor: on Windows, whose own thread loop (GetMessageW,
// MsgWaitForMultipleObjects) dispatches the library's messages and ticks, as a Windows host's
// loop does already; and when the system refused one (errno says why).
VEXOLIB_API int MessageLoopDescriptor();
// Milliseconds until the calling thread's next tick is due (with a tolerance, SetTimerTolerance
// below, until the latest it may come): 0 when one is due now, -1 when the thread has no timer
// (and on Windows). The descriptor turns readable for ticks by itself; this
// is for a host that waits with a time-out of its own. A host that waits this long does not
// wake before the tick is due.
VEXOLIB_API std::int32_t MillisecondsUntilNextTick();

// Lets the calling thread's timers (its LoopTimers, the update timer of a device object it
// called Init on) tick up to `toleranceMs` after they are due, so that its loop wakes once for
// several of them: a host that redraws every 250 ms and allows 150 ms wakes 4 times a second
// instead of 14, each tick at most that late. A loop that wakes anyway (a posted message)
// runs the ticks that are due by then. The events a tick raises come as late as the tick. 0,
// the default, runs each tick when it is due. On Windows, whose thread loop is the system's,
// nothing changes.
VEXOLIB_API void SetTimerTolerance(std::uint32_t toleranceMs);

// A window that only receives messages, owned by the thread that creates it; its handler runs
// on that thread, from its loop. Destroying it drops the messages still queued for it.
class VEXOLIB_API MessageWindow {
 public:
  using Handler = std::function<std::intptr_t(WindowHandle window, std::uint32_t msg,
                                              std::uintptr_t wParam, std::intptr_t lParam)>;

  // Throws std::runtime_error when the platform cannot make the window.
  explicit MessageWindow(Handler handler = {});
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  [[nodiscard]] WindowHandle Handle() const { return handle_; }
  // Queues a message for the window; allowed from any thread. False when the window is gone.
  bool Post(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;

 private:
  WindowHandle handle_;
};

// A timer of the calling thread's loop: `tick` runs on this thread, from its loop, about every
// `intervalMs` for as long as the timer exists (a host's redraw, say). Destroy it on the same
// thread. Throws std::runtime_error when the platform cannot make it.
class VEXOLIB_API LoopTimer {
 public:
  LoopTimer(std::uint32_t intervalMs, std::function<void()> tick);
  ~LoopTimer();
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;

 private:
  std::uintptr_t id_;
};

// A thread of the host's own, for a device object that is to have a thread and a message loop
// of its own (several bridges at once, each with its own events). Started through the library,
// so that every clock the library runs on knows the thread; the destructor waits for `body` to
// return.
class VEXOLIB_API LoopThread {
 public:
  explicit LoopThread(std::function<void()> body);
  ~LoopThread();
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace VexoLib
