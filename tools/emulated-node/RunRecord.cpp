/*
 * Writes the reports of a run as text lines to a file kept open throughout, and the flash as one
 * binary file.
 */
#include "RunRecord.h"

namespace vexo_node {

RunRecord::RunRecord(const std::string& framesPath) {
  // If the file cannot be opened, frames_ stays null and Frame does nothing, just as with an empty
  // path.
  if (!framesPath.empty()) frames_.reset(std::fopen(framesPath.c_str(), "w"));
}

void RunRecord::Frame(const VexoLib::emulator::Report& report) {
  if (!frames_) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
  std::fprintf(frames_.get(), "%lld ", static_cast<long long>(ms));
  for (auto byte : report) std::fprintf(frames_.get(), "%02X", byte);
  std::fputc('\n', frames_.get());
  std::fflush(frames_.get());
}

bool RunRecord::WriteFlash(const std::string& path, const std::vector<std::uint8_t>& flash) {
  std::unique_ptr<std::FILE, Close> out(std::fopen(path.c_str(), "wb"));
  if (!out) return false;
  return std::fwrite(flash.data(), 1, flash.size(), out.get()) == flash.size();
}

}  // namespace vexo_node
