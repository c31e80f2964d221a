// The platform services of Windows that are one system call each: the clock, pauses, threads
// and the debugger output channel. (Events: common/ThreadEvent.cpp.)
#include <utility>

#include "../Platform.h"
#include "Win32Api.h"

namespace VexoLib::platform {

std::uint64_t NowMs() { return win32::GetTickCount64(); }

void SleepMs(std::uint32_t ms) { win32::Sleep(ms); }

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

void WriteDebugText(const char* text) { win32::OutputDebugStringA(text); }

}  // namespace VexoLib::platform
