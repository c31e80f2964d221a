// When a followed event happened: a local time of day for a person reading along, and an
// ISO 8601 UTC time for a program.
#pragma once

#include <chrono>
#include <string>

namespace Vexo {

// "14:03:27.418", local time.
std::string LocalTimeOfDay(std::chrono::system_clock::time_point when);
// "2026-12-20T13:03:27.418Z".
std::string IsoUtc(std::chrono::system_clock::time_point when);

}  // namespace Vexo
