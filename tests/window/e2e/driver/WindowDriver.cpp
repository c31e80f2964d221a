// window_driver.exe: TILO_ZE_updater.exe driven by window messages, for window_e2e.py under
// Wine. It starts the program, finds its window, says "ready", and then answers one line per
// command read from standard input:
//   view         {"parts": {"bridge": "...", "caution": null, ...}, "percent": 42, "enabled": true}
//                (a hidden part is null; the bar's percent is PBM_GETPOS)
//   click        the button, as a click does (BM_CLICK)
//   close        the close of the title bar (WM_SYSCOMMAND SC_CLOSE)
//   rect         where the window is on the screen: "X Y WIDTH HEIGHT"
//   wait         the program's exit code, once it has ended ("exit N")
#include <windows.h>

#include <cstdio>
#include <string>

#include "WindowIdentity.h"
#include "WindowParts.h"

namespace {

using TiloWindow::kFirstPartId;
using TiloWindow::kLayout;
using TiloWindow::Part;

// Starts the program named on the command line, waits for its window, then reads commands until
// the input ends and writes one line of answer for each. ReadLine and Say are the two ends of that
// dialogue, and Say writes straight to the standard handle, so no buffer of the C library holds an
// answer back. The window is worked from outside: OfProcess finds it by process, class and
// visibility, and PartOf finds its controls by id. The first line written is "ready" or an error,
// which also ends the driver.
void Say(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Dropping the carriage return lets both line endings work. A last line without a newline still
// counts; with nothing left to read the result is false, which ends the loop in wmain. A blank
// line returns true and is answered as an unknown command.
bool ReadLine(std::string& line) {
  line.clear();
  char c = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) != FALSE && got == 1) {
    if (c == '\n') return true;
    if (c != '\r') line += c;
  }
  return !line.empty();
}

// The first conversion measures, the second fills. Giving the length instead of -1 keeps the
// terminating NUL out of the result, and empty text returns early because the call fails for a
// length of 0.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

struct Search {
  DWORD process;
  HWND found;
};

// FALSE stops the enumeration at the first match. Windows not yet visible are passed over, so the
// search goes on until the window is shown.
BOOL CALLBACK OfProcess(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t type[64] = {};
  GetClassNameW(window, type, 64);
  if (owner == search->process && std::wstring(type) == TiloWindow::kWindowClass && IsWindowVisible(window) != FALSE) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Tries 600 times with pauses of 100 ms, about a minute. The pause is a wait on the process, so a
// program that ends early gives nullptr at once.
HWND WaitForWindow(const PROCESS_INFORMATION& program) {
  for (int i = 0; i < 600; ++i) {
    Search search{program.dwProcessId, nullptr};
    EnumWindows(&OfProcess, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    if (WaitForSingleObject(program.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

HWND PartOf(HWND window, Part part) {
  return GetDlgItem(window, kFirstPartId + static_cast<int>(TiloWindow::Index(part)));
}

// The buffer has room for the NUL, and the text is then cut to what was really copied, as the
// reported length can be larger than the text.
std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  const int got = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

// A part without a control counts as hidden. IsWindowVisible also looks at the parents, so a
// hidden main window makes its parts null. The bar has no text and gives an empty string while
// shown.
std::string View(HWND window) {
  std::string parts;
  for (const auto& layout : kLayout) {
    HWND control = PartOf(window, layout.part);
    const bool shown = control != nullptr && IsWindowVisible(control) != FALSE;
    if (!parts.empty()) parts += ", ";
    parts += Quoted(TiloWindow::PartName(layout.part)) + ": ";
    parts += !shown ? "null" : layout.kind == TiloWindow::PartKind::Bar ? "\"\"" : Quoted(Utf8(TextOf(control)));
  }
  HWND bar = PartOf(window, Part::Progress);
  const std::string percent = IsWindowVisible(bar) != FALSE ? std::to_string(SendMessageW(bar, 0x0408, 0, 0)) : "null";  // PBM_GETPOS
  const bool enabled = IsWindowEnabled(PartOf(window, Part::Button)) != FALSE;
  return "{\"parts\": {" + parts + "}, \"percent\": " + percent + ", \"enabled\": " + (enabled ? "true" : "false") + "}";
}

std::string Rect(HWND window) {
  RECT box{};
  GetWindowRect(window, &box);
  return std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right - box.left) +
         " " + std::to_string(box.bottom - box.top);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    Say("usage: window_driver PROGRAM.exe");
    return 2;
  }
  // CreateProcessW may write into the command line, so it needs a buffer of its own. The quotes
  // keep a path with spaces in one argument.
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program{};
  if (CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &program) == FALSE) {
    Say("error: cannot start the program (" + std::to_string(GetLastError()) + ")");
    return 1;
  }
  HWND window = WaitForWindow(program);
  if (window == nullptr) {
    Say("error: the program's window never appeared");
    return 1;
  }
  Say("ready");
  for (std::string line; ReadLine(line);) {
    if (line == "view") {
      Say(IsWindow(window) != FALSE ? View(window) : "error: the window is gone");
    } else if (line == "click") {
      DWORD_PTR result = 0;
      // Sent rather than posted, so the answer follows once the click has been handled, or after
      // 10 s at the latest if the window hangs.
      SendMessageTimeoutW(PartOf(window, Part::Button), BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &result);
      Say("ok");
    } else if (line == "close") {
      // Posted, so the answer does not wait for the program to deal with it; what came of the
      // close is learned from a later command.
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      Say("ok");
    } else if (line == "rect") {
      Say(Rect(window));
    } else if (line == "wait") {
      DWORD code = 0;
      // The exit code is used only when the wait saw the end: for a running process
      // GetExitCodeProcess gives STILL_ACTIVE.
      const bool ended = WaitForSingleObject(program.hProcess, 30000) == WAIT_OBJECT_0;
      GetExitCodeProcess(program.hProcess, &code);
      Say(ended ? "exit " + std::to_string(code) : "error: the program has not ended");
    } else {
      Say("error: unknown command " + line);
    }
  }
  // Closing the handles does not end the program, which may outlive the driver.
  CloseHandle(program.hThread);
  CloseHandle(program.hProcess);
  return 0;
}
