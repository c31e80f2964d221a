/*
 * Writes what a command tells in the form chosen at construction. Say and Event write at once,
 * while Set and EndsBy only store facts for Finish, which writes the closing result. Once Finish
 * has set finished_, Say and Event write nothing, so another thread cannot add output after the
 * result.
 */
#include "Report.h"

#include <utility>

namespace Vexo {

namespace {
// Strings that are not UTF-8 (a file name in another encoding) are written with U+FFFD rather
// than making the document unreadable.
std::string Dump(const nlohmann::json& value) {
  // The indent of -1 keeps the value on one line, which the form with a line per event relies on.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

Report::Report(ToolIo& io, Form form, std::string command, bool quiet)
    : io_(io), form_(form), quiet_(quiet), document_({{"command", std::move(command)}}) {}

void Report::Say(const std::string& line) {
  const std::lock_guard lock(mutex_);
  if (form_ == Form::Text && !finished_) io_.out << line << '\n' << std::flush;
}

void Report::Note(const std::string& line) {
  // quiet_ does not change after construction, so it is read without the lock; Say takes the lock
  // itself, and holding it here would deadlock.
  if (!quiet_) Say(line);
}

void Report::Set(const std::string& key, nlohmann::json value) {
  const std::lock_guard lock(mutex_);
  document_[key] = std::move(value);
}

void Report::Event(const nlohmann::json& event, const std::string& text) {
  const std::lock_guard lock(mutex_);
  if (finished_) return;
  // One line each, flushed, so that a reader follows the events as they come.
  io_.out << (form_ == Form::Text ? text : Dump(event)) << '\n' << std::flush;
}

void Report::EndsBy(long long exitStatus, const std::string& request) {
  const std::lock_guard lock(mutex_);
  endsBy_ = exitStatus;
  document_["endedBy"] = request;
}

bool Report::OutputFailed() {
  const std::lock_guard lock(mutex_);
  return io_.out.fail();
}

bool Report::Finish(Result result, const std::string& message) {
  const std::lock_guard lock(mutex_);
  if (finished_) return false;
  finished_ = true;
  exitCode_ = ExitCodeOf(result);
  if (form_ == Form::Text) {
    if (!message.empty()) io_.err << "vexo: " << message << '\n' << std::flush;
    return true;
  }
  nlohmann::json& d = document_;
  // d refers to document_, so this replaces the collected facts: the last line of an event stream
  // tells only how it ended.
  if (form_ == Form::JsonLines) d = {{"event", "end"}};
  d["result"] = WordOf(result);
  // A status given to EndsBy shows only here; exitCode_, which End returns, stays the result's
  // own.
  d["exitCode"] = endsBy_.value_or(exitCode_);
  if (!message.empty()) d["message"] = message;
  io_.out << Dump(d) << '\n' << std::flush;
  return true;
}

int Report::End(Result result, const std::string& message) {
  // Finish has released the lock by the time it is taken again below. If another thread finished
  // first, its exit code is returned and this result is dropped.
  Finish(result, message);
  const std::lock_guard lock(mutex_);
  return exitCode_;
}

}  // namespace Vexo
