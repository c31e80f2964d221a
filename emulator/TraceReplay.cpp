/*
 * Turns a trace of one JSON object per line into exchanges, one per recorded write, and plays them
 * back to a host. Trace::Read folds the reads that follow a write into that write's exchange, so
 * the replay needs neither times nor handles. TraceReplay walks the exchanges with a single cursor
 * under a mutex, and PlayTrace puts it behind a bridge's answer override. The first mismatch is
 * final: once difference_ is set, Next leaves the cursor where it is and gives empty replies.
 */
#include "TraceReplay.h"

#include <nlohmann/json.hpp>

#include <map>

#include "TiloUnit.h"
#include "VexoBridge.h"

namespace VexoLib::emulator {

namespace {

constexpr int kVersion = 1;
constexpr std::size_t kReportDigits = 2 * kReportSize;

// The length is checked before the loop, so hex[2 * i + 1] stays inside the string. Each pair
// becomes one byte, high digit first: "3f" gives hi 3 and lo 15, and 3 << 4 | 15 is 0x3F. A
// character outside the three digit ranges refuses the whole report.
std::optional<Report> ReportFromHex(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& hex = value.get_ref<const std::string&>();
  if (hex.size() != kReportDigits) return std::nullopt;
  Report report{};
  for (std::size_t i = 0; i < kReportSize; ++i) {
    const auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = digit(hex[2 * i]);
    const int lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    report[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return report;
}

std::string Hex(const Report& report) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : report) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

std::string At(std::size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// A member's text; empty when it is missing or not a string.
std::string Text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Stops at the first line it refuses and returns that line's message instead of a partial trace.
// The first line has to be the header; the lines after it are events.
std::variant<Trace, std::string> Trace::Read(std::istream& text) {
  Trace trace;
  std::map<std::uint64_t, bool> handles;  // opened so far
  std::size_t number = 0;
  double lastTime = 0;
  bool header = false;
  for (std::string line; std::getline(text, line);) {
    ++number;
    // getline sets eof when the text ends before a newline, so a last line without one is refused
    // even if its JSON is whole. After a final newline the next getline reads nothing and fails,
    // which ends the loop normally.
    if (text.eof()) return At(number, "the trace is cut short in the middle of this line");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // With exceptions turned off by the last argument, bad text comes back as a discarded value,
    // tested next.
    const auto value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return At(number, "not a JSON object");
    if (!header) {
      if (Text(value, "trace") != "vexo-hid") return At(number, "not a trace of VexoLib's HID calls");
      const auto version = value.find("version");
      if (version == value.end() || !version->is_number_integer()) return At(number, "no version");
      if (*version != kVersion) {
        return At(number, "a trace of version " + version->dump() + "; this reads version " + std::to_string(kVersion));
      }
      trace.program_ = Text(value, "program");
      header = true;
      continue;
    }
    const auto t = value.find("t");
    const auto event = value.find("event");
    if (t == value.end() || !t->is_number() || event == value.end() || !event->is_string()) {
      return At(number, "an event without its time or name");
    }
    // Equal times pass. lastTime starts at 0, so a negative first time is refused.
    if (t->get<double>() < lastTime) return At(number, "the time goes back");
    lastTime = t->get<double>();
    const std::string name = *event;
    const auto handle = [&]() -> std::optional<std::uint64_t> {
      const auto h = value.find("handle");
      if (h == value.end() || !h->is_number_unsigned()) return std::nullopt;
      return h->get<std::uint64_t>();
    };
    if (name == "open") {
      if (Text(value, "result") == "ok") {
        const auto h = handle();
        if (!h) return At(number, "an open that gave no handle");
        // Only the key's presence matters. A close does not remove it, so a later transfer on that
        // handle is still accepted.
        handles[*h] = true;
      }
    } else if (name == "write" || name == "read") {
      const auto h = handle();
      if (!h || handles.count(*h) == 0) return At(number, "a transfer on a handle that no open gave");
      const std::string result = Text(value, "result");
      if (result != "done" && result != "failed-at-once" && result != "ended" && result != "timed-out") {
        return At(number, "a transfer without its result");
      }
      if (name == "write") {
        // `value` is const, and operator[] on a const object requires the key to exist, hence the
        // contains test. The null put in its place fails the is_string check in ReportFromHex.
        const auto bytes = ReportFromHex(value.contains("bytes") ? value["bytes"] : nlohmann::json());
        if (!bytes) return At(number, "a write without its 65 bytes");
        // A write starts an exchange whatever its result was, so the host is expected to repeat
        // failed writes too.
        Exchange exchange;
        exchange.line = number;
        exchange.written = *bytes;
        trace.exchanges_.push_back(exchange);
      } else if (result == "done") {
        const auto bytes = ReportFromHex(value.contains("bytes") ? value["bytes"] : nlohmann::json());
        if (!bytes) return At(number, "a read without its 65 bytes");
        if (trace.exchanges_.empty()) return At(number, "an answer before any request");
        trace.exchanges_.back().answers.push_back(*bytes);
      } else if (result != "timed-out" && !trace.exchanges_.empty()) {
        // Reached with "failed-at-once" or "ended". A time-out changes nothing, so a write
        // followed only by time-outs replays as silence. A failed read before the first write has
        // no exchange to mark and is passed over.
        trace.exchanges_.back().gone = true;
      }
    } else if (name == "enumerate") {
      const auto found = value.find("found");
      if (found == value.end() || !found->is_array()) return At(number, "an enumeration without what it found");
      // An enumeration that found nothing leaves the list empty, so a later one can still fill it.
      if (trace.interfaces_.empty()) {
        for (const auto& iface : *found) {
          if (!iface.is_object()) return At(number, "an interface that is not an object");
          TracedInterface entry;
          entry.path = Text(iface, "path");
          const auto ids = iface.find("hardwareIds");
          if (ids != iface.end() && ids->is_array()) {
            for (const auto& id : *ids) {
              if (id.is_string()) entry.hardwareIds.push_back(id);
            }
          }
          trace.interfaces_.push_back(std::move(entry));
        }
      }
    } else if (name == "close" || name == "claim" || name == "identify" || name == "note" ||
               name == "device-change") {
      // Told for the reader of the trace; the replay needs nothing of them.
    } else {
      return At(number, "an event of an unknown kind: " + name);
    }
  }
  if (!header) return At(1, "an empty trace");
  return trace;
}

TraceReplay::TraceReplay(Trace trace) : trace_(std::move(trace)) {}

TraceReplay::Reply TraceReplay::Next(const Report& written) {
  const std::lock_guard lock(mutex_);
  if (difference_) return {};
  if (next_ >= trace_.Exchanges().size()) {
    difference_ = "after the trace's last write (line " +
                  std::to_string(trace_.Exchanges().empty() ? 1 : trace_.Exchanges().back().line) +
                  "), the host wrote " + Hex(written);
    return {};
  }
  // The cursor moves before the comparison, so a mismatched write uses up its exchange too. After
  // a mismatch on the last one Finished returns true, and only FirstDifference tells the two cases
  // apart.
  const Trace::Exchange& expected = trace_.Exchanges()[next_++];
  if (expected.written != written) {
    difference_ = At(expected.line, "the host wrote " + Hex(written) + " where the trace has " + Hex(expected.written));
    return {};
  }
  Reply reply;
  for (const Report& answer : expected.answers) reply.answers.emplace_back(answer.begin(), answer.end());
  reply.vanish = expected.gone;
  return reply;
}

std::optional<std::string> TraceReplay::FirstDifference() const {
  const std::lock_guard lock(mutex_);
  return difference_;
}

bool TraceReplay::Finished() const {
  const std::lock_guard lock(mutex_);
  return next_ == trace_.Exchanges().size();
}

std::optional<std::string> TraceReplay::Unreplayed() const {
  const std::lock_guard lock(mutex_);
  if (next_ >= trace_.Exchanges().size()) return std::nullopt;
  return At(trace_.Exchanges()[next_].line, "the trace goes on with a write the host never made");
}

// The lambda is stored in the bridge's own settings, so its reference to the bridge lives no
// longer than the bridge. The shared pointer keeps the replay alive as long as the override is
// set.
void PlayTrace(VexoBridge& bridge, const std::shared_ptr<TraceReplay>& replay) {
  bridge.settings.answerOverride = [&bridge, replay](const Report& written)
      -> std::optional<std::vector<std::vector<std::uint8_t>>> {
    TraceReplay::Reply reply = replay->Next(written);
    if (reply.vanish) {
      // This very frame takes the unit off the bus, as the trace's device went.
      auto& faults = bridge.Unit().faults;
      // The override runs before VexoBridge::Handle passes a 0x34 report to the unit, so Frames()
      // does not count it yet. With 5 frames received, the value 5 makes the sixth, this one, the
      // frame that vanishes.
      faults.vanishAfterFrames = bridge.Unit().Frames().size();
    }
    // An optional that holds a value even when the list is empty: the bridge then stays silent and
    // does not fall back to its own answer.
    return std::move(reply.answers);
  };
}

}  // namespace VexoLib::emulator
