// What a command tells: in text, lines on standard output as it goes and a message on standard
// error when it fails; with --json, one JSON document on standard output at its end (or, for
// a command that follows events, one JSON line per event). Everything goes through here, under
// one lock, because an interruption may end the command from another thread.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/Results.h"
#include "system/ToolIo.h"

namespace Vexo {

class Report {
 public:
  enum class Form { Text, Json, JsonLines };

  // `quiet`: the notes are left out of the text form.
  Report(ToolIo& io, Form form, std::string command, bool quiet = false);

  [[nodiscard]] bool Json() const { return form_ != Form::Text; }

  // A line of the text form; nothing with --json.
  void Say(const std::string& line);
  // A line of the text form that tells how the command goes rather than what it found (what a
  // file holds, which bridge it uses); nothing with --json or --quiet.
  void Note(const std::string& line);
  [[nodiscard]] bool Quiet() const { return quiet_; }
  // A fact of the JSON document; the text form says it in its own lines.
  void Set(const std::string& key, nlohmann::json value);
  // One event of a following command: a JSON line, or `text` as a line.
  void Event(const nlohmann::json& event, const std::string& text);

  // The process will end otherwise than by the result's exit code: a termination request held
  // during the run ends it with `exitStatus` once it has told its result (named `request`,
  // "SIGTERM"). The JSON document's "exitCode" is then that status, and "endedBy" the request.
  void EndsBy(long long exitStatus, const std::string& request);

  // Ends the command with `result`: the JSON document with "result", "exitCode" and, when
  // given, "message"; in text the message on standard error. Only the first call tells
  // anything; it returns true, the later ones false.
  bool Finish(Result result, const std::string& message = {});
  // Finish, then the exit code of the result that was told first.
  int End(Result result, const std::string& message = {});

  // Whether a write to standard output has failed: a command that follows events stops then.
  [[nodiscard]] bool OutputFailed();

 private:
  std::mutex mutex_;
  ToolIo& io_;
  Form form_;
  bool quiet_;
  nlohmann::json document_;
  bool finished_ = false;
  int exitCode_ = 0;
  std::optional<long long> endsBy_;
};

}  // namespace Vexo
