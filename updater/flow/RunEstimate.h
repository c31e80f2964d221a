// How long the programming run of an image takes: what a user who asks to stop it is told to
// wait for.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace TiloUpdate {

// The run's expected length for an image given as Intel HEX records.
std::chrono::milliseconds ExpectedRunTime(const std::vector<std::string>& hexLines);

// The notice for a request to stop the update with `remaining` of the run still to go.
std::string InterruptNotice(std::chrono::milliseconds remaining);

}  // namespace TiloUpdate
