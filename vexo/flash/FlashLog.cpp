/*
 * Appends one JSON line to a log file for each unit outcome it is given. Open must succeed before
 * Write can record anything; until then Write returns false. Units end on threads of their own, so
 * the file and the failure text are used under a mutex, while the line is built before the lock is
 * taken.
 */
#include "FlashLog.h"

#include <cerrno>
#include <system_error>

#include "cli/Results.h"
#include "flash/RunFailure.h"
#include "output/TimeStamp.h"

namespace Vexo {

namespace {

nlohmann::json OrNull(const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); }

}  // namespace

FlashLog::FlashLog(std::string path, std::string imageFile, std::string imageSha256)
    : path_(std::move(path)), imageFile_(std::move(imageFile)), imageSha256_(std::move(imageSha256)) {}

bool FlashLog::Open() {
  file_.reset(std::fopen(path_.c_str(), "a"));
  if (!file_) failure_ = std::generic_category().message(errno);
  return static_cast<bool>(file_);
}

nlohmann::json FlashLog::Line(const UnitOutcome& unit, std::chrono::system_clock::time_point when) const {
  nlohmann::json cause;
  if (unit.ran && unit.result == Result::RunFailed) cause = TellFailure(unit.report).json["cause"];
  // A failed run without a cause, or a unit that never ran, gets its result's word instead; a unit
  // that ended Ok keeps null.
  if (unit.result != Result::Ok && cause.is_null()) cause = WordOf(unit.result);
  return {{"time", IsoUtc(when)},
          {"path", unit.bridge.path},
          {"port", OrNull(unit.bridge.location)},
          {"serial", OrNull(unit.bridge.serialNumber)},
          {"bridgeFirmware", OrNull(unit.bridge.firmwareVersion)},
          {"image", {{"file", imageFile_}, {"sha256", imageSha256_}}},
          {"outcome", OutcomeWord(unit)},
          {"result", WordOf(unit.result)},
          {"cause", cause},
          {"message", OrNull(unit.message)},
          {"seconds", static_cast<double>(unit.duration.count()) / 1000.0}};
}

bool FlashLog::Write(const UnitOutcome& unit, std::chrono::system_clock::time_point when) {
  // Without the replace handler, dump throws on text that is not valid UTF-8. Indent -1 keeps the
  // record on one line.
  const std::string line = Line(unit, when).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  const std::lock_guard lock(mutex_);
  if (!file_) return false;
  // One write of the whole line, then out of the process's buffer at once.
  const bool written = std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() &&
                       std::fflush(file_.get()) == 0;
  // The first failure's text stays; later ones do not overwrite it.
  if (!written && failure_.empty()) failure_ = std::generic_category().message(errno);
  return written;
}

}  // namespace Vexo
