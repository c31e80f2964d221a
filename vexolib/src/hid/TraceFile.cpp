/*
 * Writes a trace as one JSON object a line, through a single process-wide Recorder to which the
 * free functions forward. Start opens the file and writes a header line; after that, Event adds
 * lines made of the time since Start, the event's name and the members gathered in a Fields
 * object. One mutex guards the file, its path and the line buffer, while the active flag and the
 * handle counter are atomic and can be read without it. A failed write ends the recording and is
 * not reported to the code that told of the event.
 */
#include "TraceFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "vexolib/Trace.h"

namespace VexoLib {

namespace trace {

namespace {

struct Close {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The methods ending in Locked expect mutex_ to be held by their caller. It is not recursive, so
// code that holds it must call those and not Stop or Event.
class Recorder {
 public:
  static Recorder& Instance() {
    static Recorder recorder;
    return recorder;
  }

  // A trace under way is closed first, so a failed open leaves none running. `why` may be null; it
  // is filled when the file cannot be opened.
  bool Start(const std::string& path, const std::string& program, std::string* why) {
    const std::lock_guard lock(mutex_);
    StopLocked();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
      if (why != nullptr) *why = std::generic_category().message(errno);
      return false;
    }
    file_.reset(file);
    path_ = path;
    start_ = platform::NowMs();
    // Set before the header is written: if that write fails, StopLocked clears it again and Start
    // returns false.
    active_ = true;
    const Fields header = Fields()
                              .Text("trace", "vexo-hid")
                              .Number("version", kVersion)
                              .Text("program", program)
                              .Text("library", VEXO_LIBRARY_VERSION)
                              .Text("system", System());
    WriteLocked("{" + header.Members() + "}\n");
    return active_;
  }

  void Stop() {
    const std::lock_guard lock(mutex_);
    StopLocked();
  }

  bool Active() {
    // A trace the program started before the first call wins, since active_ is tested before the
    // path is used. Start must not call Active: entering the same once flag from inside its own
    // routine would deadlock.
    std::call_once(environment_, [this] {
      // The environment names a file for a program that says nothing of traces itself.
      // Read once, under the once flag; the library sets no environment variable of its own.
      // NOLINTNEXTLINE(concurrency-mt-unsafe)
      if (const char* path = std::getenv("VEXO_TRACE"); path != nullptr && *path != '\0' && !active_) {
        std::string why;
        if (!Start(path, ProgramName(), &why)) {
          std::fprintf(stderr, "VexoLib: cannot write the trace %s: %s; nothing is recorded\n", path, why.c_str());
        }
      }
    });
    return active_;
  }

  void Event(std::string_view event, const Fields& fields) {
    const std::lock_guard lock(mutex_);
    // Tested again under the lock: the trace may have stopped since the caller asked Active, and
    // file_ is null then.
    if (!active_) return;
    line_.clear();
    line_ += "{\"t\":";
    line_ += std::to_string(platform::NowMs() - start_);
    line_ += ",\"event\":";
    AppendQuoted(line_, event);
    // The comma goes in only when members follow; an event without them ends as
    // {"t":5,"event":"device-change"}.
    if (!fields.Members().empty()) {
      line_ += ',';
      line_ += fields.Members();
    }
    line_ += "}\n";
    WriteLocked(line_);
  }

  // The first number given is 1, which leaves 0 free to mean a handle without a number. Starting
  // another trace does not reset the count.
  std::uint32_t NextHandle() { return ++handles_; }

 private:
  void WriteLocked(const std::string& line) {
    // Flushed at each line, so the lines already written survive if the process dies.
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() && std::fflush(file_.get()) == 0) return;
    // Never the operation's failure: said once, and the recording stops.
    std::fprintf(stderr, "VexoLib: cannot write the trace %s: %s; recording stops\n", path_.c_str(),
                 std::generic_category().message(errno).c_str());
    StopLocked();
  }

  void StopLocked() {
    // Closes the file through Close. On an empty pointer the deleter is not run, so stopping twice
    // does no harm.
    file_.reset();
    active_ = false;
  }

  static std::string System() {
#if defined(_WIN32)
    return "Windows";
#elif defined(__linux__)
    return "Linux";
#else
    return "other";
#endif
  }

  static std::string ProgramName() {
#if defined(__GLIBC__)
    return program_invocation_short_name;
#else
    return "a program";
#endif
  }

  std::mutex mutex_;
  std::unique_ptr<std::FILE, Close> file_;
  std::string path_;
  std::string line_;  // reused, under mutex_
  std::uint64_t start_ = 0;
  std::atomic<bool> active_{false};
  std::atomic<std::uint32_t> handles_{0};
  std::once_flag environment_;
};

}  // namespace

bool Active() { return Recorder::Instance().Active(); }
void Event(std::string_view event, const Fields& fields) { Recorder::Instance().Event(event, fields); }
std::uint32_t NextHandle() { return Recorder::Instance().NextHandle(); }

namespace {
constexpr char kHex[] = "0123456789abcdef";
}  // namespace

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Puts a comma before each member but the first. The name is copied without escaping, so it must
// hold no quote, backslash or control character.
void Fields::Name(std::string_view name) {
  if (!text_.empty()) text_ += ',';
  text_ += '"';
  text_ += name;
  text_ += "\":";
}

Fields& Fields::Text(std::string_view name, std::string_view value) {
  Name(name);
  AppendQuoted(text_, value);
  return *this;
}

Fields& Fields::Number(std::string_view name, std::uint64_t value) {
  Name(name);
  text_ += std::to_string(value);
  return *this;
}

Fields& Fields::Word(std::string_view name, std::string_view word) {
  Name(name);
  text_ += '"';
  text_ += word;
  text_ += '"';
  return *this;
}

// Two lower-case digits a byte, high half first: 0x4F gives 4f. A count of 0 gives an empty
// string.
Fields& Fields::Hex(std::string_view name, const std::uint8_t* bytes, std::size_t count) {
  Name(name);
  text_ += '"';
  for (std::size_t i = 0; i < count; ++i) {
    text_ += kHex[bytes[i] >> 4];
    text_ += kHex[bytes[i] & 0xF];
  }
  text_ += '"';
  return *this;
}

Fields& Fields::Null(std::string_view name) {
  Name(name);
  text_ += "null";
  return *this;
}

// The text goes in as it is; anything but one complete JSON value would spoil the whole line.
Fields& Fields::Json(std::string_view name, std::string_view json) {
  Name(name);
  text_ += json;
  return *this;
}

const char* Word(platform::HidOpenError error) {
  switch (error) {
    case platform::HidOpenError::None:
      return "ok";
    case platform::HidOpenError::NotFound:
      return "not-found";
    case platform::HidOpenError::Gone:
      return "gone";
    case platform::HidOpenError::Denied:
      return "denied";
    case platform::HidOpenError::Busy:
      return "busy";
    case platform::HidOpenError::Failed:
      // Leaves the switch to share the final return, which also answers for a value outside the
      // enumerators.
      break;
  }
  return "failed";
}

const char* Word(platform::TransferResult result) {
  switch (result) {
    case platform::TransferResult::Done:
      return "done";
    case platform::TransferResult::FailedAtOnce:
      return "failed-at-once";
    case platform::TransferResult::Ended:
      return "ended";
    case platform::TransferResult::TimedOut:
      break;
  }
  return "timed-out";
}

const char* Word(platform::HidAccess access) { return access == platform::HidAccess::Read ? "read" : "write"; }

const char* Word(platform::HidUse use) {
  switch (use) {
    case platform::HidUse::Probe:
      return "probe";
    case platform::HidUse::Transfers:
      return "transfers";
    case platform::HidUse::BlockingWrites:
      break;
  }
  return "blocking-writes";
}

}  // namespace trace

bool StartTrace(const std::string& path, const std::string& program, std::string* why) {
  return trace::Recorder::Instance().Start(path, program, why);
}

void StopTrace() { trace::Recorder::Instance().Stop(); }

void TraceNote(const std::string& name, const std::string& value) {
  trace::Event("note", trace::Fields().Text("name", name).Text("value", value));
}

}  // namespace VexoLib
