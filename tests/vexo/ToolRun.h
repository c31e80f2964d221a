// Runs vexo's commands in the test's process against the simulated world, with strings for
// its streams and the world's clock for its time.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "commands/Commands.h"

namespace VexoLib::testing {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
  // The JSON document a --json run wrote; null when it wrote none.
  [[nodiscard]] nlohmann::json Json() const {
    return nlohmann::json::parse(out, nullptr, /*allow_exceptions=*/false);
  }
  // Each line of a JSON-lines run.
  [[nodiscard]] std::vector<nlohmann::json> JsonLines() const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
};

// Standard output on a full disk: every write fails.
class FullOutput : public std::streambuf {
 protected:
  int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize /*count*/) override { return 0; }
};

class ToolTest : public SimTest {
 protected:
  ToolRun Run(const std::vector<std::string>& args, const std::string& input = "", bool terminal = false,
              bool outputFails = false) {
    std::istringstream in(input);
    return Run(args, in, terminal, outputFails);
  }
  ToolRun Run(const std::vector<std::string>& args, std::istream& in, bool terminal = false,
              bool outputFails = false) {
    std::vector<const char*> argv{"vexo"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out;
    FullOutput full;
    if (outputFails) out.basic_ios::rdbuf(&full);
    std::ostringstream err;
    Vexo::ToolIo io{in, out, err};
    io.outFailure = [] { return std::string("disk full"); };
    io.inIsTerminal = terminal;
    io.errIsTerminal = terminal;
    io.now = [this] { return std::chrono::milliseconds(world.NowMs()); };
    ToolRun run;
    run.code = Vexo::Main(static_cast<int>(argv.size()), argv.data(), io);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // A file of the test's own, holding `text`.
  std::string File(const std::string& name, const std::string& text) {
    // Tests that run side by side never share a file.
    static const std::string tag = std::to_string(std::random_device{}());
    std::string path = ::testing::TempDir() + "vexo_" + tag + "_" + name;
    std::ofstream(path, std::ios::binary) << text;
    files_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
  }

 private:
  std::vector<std::string> files_;
};

}  // namespace VexoLib::testing
