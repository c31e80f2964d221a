// The host's face of the platform's per-thread message loop.
#include "vexolib/MessageLoop.h"

#include <stdexcept>
#include <thread>

#include "../platform/Platform.h"

namespace VexoLib {

// The message codes a host sees are the ones the platform posts.
static_assert(kWmDeviceChange == platform::kWmDeviceChange);
static_assert(kDbtDeviceArrival == platform::kDbtDeviceArrival);
static_assert(kDbtDeviceRemovePending == platform::kDbtDeviceRemovePending);
static_assert(kDbtDeviceRemoveComplete == platform::kDbtDeviceRemoveComplete);
static_assert(kDbtConfigChanged == platform::kDbtConfigChanged);

int RunMessageLoop() { return platform::RunMessageLoop(); }
bool PumpMessages() { return platform::PumpMessages(); }
void PostQuit(int exitCode) { platform::PostQuit(exitCode); }
int MessageLoopDescriptor() { return platform::MessageLoopDescriptor(); }
std::int32_t MillisecondsUntilNextTick() { return platform::MillisecondsUntilNextTick(); }
void SetTimerTolerance(std::uint32_t toleranceMs) { platform::SetTimerTolerance(toleranceMs); }

// The window's callback owns the handler. An empty handler is allowed and answers 0 to each
// message.
MessageWindow::MessageWindow(Handler handler)
    : handle_(platform::CreateMessageWindow(
          [handler = std::move(handler)](platform::WindowHandle window, std::uint32_t msg,
                                         std::uintptr_t wParam,
                                         std::intptr_t lParam) -> std::intptr_t {
            return handler ? handler(window, msg, wParam, lParam) : 0;
          })) {
  // A constructor that throws gets no destructor call, so DestroyMessageWindow is not reached with
  // the null handle.
  if (handle_ == nullptr) throw std::runtime_error("Cannot create a message window.");
}

MessageWindow::~MessageWindow() { platform::DestroyMessageWindow(handle_); }

bool MessageWindow::Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) const {
  return platform::PostWindowMessage(handle_, msg, wParam, lParam);
}

// An id of 0 means that no timer was made. The throw then keeps the destructor from passing 0 to
// KillThreadTimer.
LoopTimer::LoopTimer(std::uint32_t intervalMs, std::function<void()> tick)
    : id_(platform::SetThreadTimer(intervalMs, std::move(tick))) {
  if (id_ == 0) throw std::runtime_error("Cannot create a timer.");
}

LoopTimer::~LoopTimer() { platform::KillThreadTimer(id_); }

// Must be complete before the destructor below, since deleting it through running_ needs the full
// type.
struct LoopThread::Running {
  std::thread thread;
};

// The body starts running during construction and owns whatever the function object captured by
// value.
LoopThread::LoopThread(std::function<void()> body)
    : running_(std::make_unique<Running>(Running{platform::StartThread(std::move(body))})) {}

// Blocks until the body returns, so a body that runs a message loop has to be told to quit first.
// Without the join, destroying a joinable std::thread would terminate the process.
LoopThread::~LoopThread() {
  if (running_->thread.joinable()) running_->thread.join();
}

}  // namespace VexoLib
