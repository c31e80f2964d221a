// Timings of single operations, summarised as min / median / max in microseconds, and the
// interleaved runs that make two ways of doing the same thing comparable: batches of each
// alternate, the one going first changing every round, so that both see the same machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vexo_bench {

using Clock = std::chrono::steady_clock;

class Samples {
 public:
  void Add(Clock::duration d) { us_.push_back(std::chrono::duration<double, std::micro>(d).count()); }
  [[nodiscard]] bool Empty() const { return us_.empty(); }
  [[nodiscard]] double Min() const { return *std::min_element(us_.begin(), us_.end()); }
  [[nodiscard]] double Max() const { return *std::max_element(us_.begin(), us_.end()); }
  [[nodiscard]] double Median() const {
    std::vector<double> sorted = us_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  [[nodiscard]] std::size_t Count() const { return us_.size(); }

 private:
  std::vector<double> us_;
};

// One batch of `count` timed operations: false when one failed.
using Batch = std::function<bool(Samples& into, int count)>;

// Runs `rounds` rounds of a batch of each; false when a batch failed.
inline bool Interleave(int rounds, int perBatch, const Batch& first, Samples& firstSamples,
                       const Batch& second, Samples& secondSamples) {
  for (int round = 0; round < rounds; ++round) {
    const bool firstGoesFirst = round % 2 == 0;
    if (firstGoesFirst && !first(firstSamples, perBatch)) return false;
    if (!second(secondSamples, perBatch)) return false;
    if (!firstGoesFirst && !first(firstSamples, perBatch)) return false;
  }
  return true;
}

// "<what>  backend min/median/max  plain min/median/max  median ratio", per `unit` of each
// sample (an exchange, or a device of the tree).
inline void Report(const std::string& what, const Samples& backend, const Samples& plain,
                   double perUnit = 1.0) {
  std::printf("%-34s backend %7.1f %7.1f %8.1f us   plain %7.1f %7.1f %8.1f us   ratio %.2f"
              "   (%zu samples each)\n",
              what.c_str(), backend.Min() / perUnit, backend.Median() / perUnit,
              backend.Max() / perUnit, plain.Min() / perUnit, plain.Median() / perUnit,
              plain.Max() / perUnit, backend.Median() / plain.Median(), backend.Count());
}

}  // namespace vexo_bench
