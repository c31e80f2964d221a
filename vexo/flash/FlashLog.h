// The production log of `flash --log FILE`: one JSON line per unit and attempt, appended and
// flushed at once, so that a crash loses no finished record. Read it with jq (vexo(1)).
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "flash/UnitRun.h"

namespace Vexo {

class FlashLog {
 public:
  FlashLog(std::string path, std::string imageFile, std::string imageSha256);

  // Opens the file for appending, made when missing; false with Failure() when it cannot.
  bool Open();
  [[nodiscard]] const std::string& Failure() const { return failure_; }

  // {"time", "path", "port", "serial", "bridgeFirmware", "image": {"file", "sha256"}, "outcome",
  //  "result", "cause", "message", "seconds"}. From any thread; false once a write failed.
  bool Write(const UnitOutcome& unit, std::chrono::system_clock::time_point when);
  // The line Write writes, without its line break.
  [[nodiscard]] nlohmann::json Line(const UnitOutcome& unit, std::chrono::system_clock::time_point when) const;

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::string imageFile_;
  std::string imageSha256_;
  std::mutex mutex_;
  std::unique_ptr<std::FILE, Close> file_;
  std::string failure_;
};

}  // namespace Vexo
