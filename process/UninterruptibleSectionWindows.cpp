// The section on Windows: a console control handler, registered for the length of the section.
// Windows calls it on a thread of its own for each event, so it may lock, wait and write freely.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "UninterruptibleSection.h"

namespace Process {

namespace {

// What the system's default handler ends a process with on Ctrl-C, Ctrl-Break and a close.
constexpr UINT kInterruptedStatus = STATUS_CONTROL_C_EXIT;

std::mutex gMutex;
std::condition_variable gClosed;
bool gOpen = false;
bool gRequested = false;
bool gTold = false;
const UninterruptibleSection::Notice* gNotice = nullptr;

std::atomic<bool> gSectionOpen{false};

void Tell(const UninterruptibleSection::Notice& notice) {
  try {
    const std::string line = notice() + '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // The notice is a courtesy; the section holds without it.
  }
}

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  std::unique_lock lock(gMutex);
  // Shut meanwhile: the next handler, in the end the system's own, acts at once.
  if (!gOpen) return FALSE;
  gRequested = true;
  if (!gTold) {
    gTold = true;
    Tell(*gNotice);
  }
  if (event == CTRL_CLOSE_EVENT) {
    // Windows ends the process as soon as this handler returns from a close, and a few seconds
    // after the close whether it has returned or not (5 s by default); nothing a process does
    // keeps it longer. So wait here for the section's end, which may come in that time; the
    // close then ends the process by the section's close or by the system, whichever is first.
    gClosed.wait(lock, [] { return !gOpen; });
  }
  return TRUE;
}

}  // namespace

class UninterruptibleSection::Open {
 public:
  explicit Open(Notice notice) : notice_(std::move(notice)) {
    {
      const std::lock_guard lock(gMutex);
      gOpen = true;
      gRequested = false;
      gTold = false;
      gNotice = &notice_;
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
  }

  ~Open() {
    // As the system's handler would have done when the request came.
    if (Release()) ExitProcess(kInterruptedStatus);
  }

  // Takes the handler away; whether a request came. The first call does it, later ones give
  // what the first found.
  bool Release() {
    if (released_) return requested_;
    released_ = true;
    SetConsoleCtrlHandler(OnControl, FALSE);
    {
      const std::lock_guard lock(gMutex);
      gOpen = false;
      gNotice = nullptr;
      requested_ = gRequested;
    }
    gClosed.notify_all();
    return requested_;
  }

  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  Open(Open&&) = delete;
  Open& operator=(Open&&) = delete;

 private:
  Notice notice_;
  bool released_ = false;
  bool requested_ = false;
};

UninterruptibleSection::UninterruptibleSection(Notice notice) {
  if (gSectionOpen.exchange(true)) return;
  try {
    open_ = std::make_unique<Open>(std::move(notice));
  } catch (...) {
    gSectionOpen.store(false);
    throw;
  }
}

UninterruptibleSection::HeldRequest UninterruptibleSection::Release() {
  if (!open_ || !open_->Release()) return {};
  return {static_cast<long long>(kInterruptedStatus), "Ctrl-C"};
}

UninterruptibleSection::~UninterruptibleSection() {
  if (!open_) return;
  open_.reset();
  gSectionOpen.store(false);
}

}  // namespace Process
