// The Linux backend against plain system calls, side by side in one run (see README.md):
//   linux_backend_bench [--node=PATH] [--sys=ROOT] [--rounds=N] [--per-batch=N] [--trees=1,16,256]
// Without --node only the socket pair is measured; --sys defaults to /sys; --trees=none leaves
// out the walks for the bridge on trees of their own.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Measures.h"

int main(int argc, char** argv) {
  std::string node;
  std::string sys = "/sys";
  vexo_bench::Settings settings;
  std::vector<int> trees = {1, 16, 256};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* option) {
      const std::string prefix = std::string(option) + "=";
      return arg.rfind(prefix, 0) == 0 ? arg.substr(prefix.size()) : std::string();
    };
    if (!value("--node").empty()) {
      node = value("--node");
    } else if (!value("--sys").empty()) {
      sys = value("--sys");
    } else if (!value("--rounds").empty()) {
      settings.rounds = std::atoi(value("--rounds").c_str());
    } else if (!value("--trees").empty()) {
      trees.clear();
      std::istringstream sizes(value("--trees"));
      for (std::string size; std::getline(sizes, size, ',');) {
        if (std::atoi(size.c_str()) > 0) trees.push_back(std::atoi(size.c_str()));
      }
    } else if (!value("--per-batch").empty()) {
      settings.perBatch = std::atoi(value("--per-batch").c_str());
    } else {
      std::fprintf(stderr, "usage: %s [--node=PATH] [--sys=ROOT] [--rounds=N] [--per-batch=N] [--trees=N,...]\n",
                   argv[0]);
      return 2;
    }
  }
  bool fine = vexo_bench::RoundTripsOnSocketPair(settings);
  if (!node.empty()) fine = vexo_bench::RoundTripsOnNode(node, settings) && fine;
  fine = vexo_bench::Enumerations(sys, settings) && fine;
  fine = vexo_bench::BridgeWalks(trees, settings) && fine;
  return fine ? 0 : 1;
}
