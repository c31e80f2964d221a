/*
 * Turns the command line into an Options value in one pass over the arguments. Input that fails a
 * check goes to Usage, which does not return, so the code after a check can rely on it. Options
 * that are absent keep the defaults from Options.h, and a repeated one keeps its last value,
 * except --remove-on-vanish, which collects them.
 */
#include "Options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vexo_node {

namespace {

[[noreturn]] void Usage(const char* problem) {
  std::fprintf(stderr,
               "vexo-emulated-node: %s\n"
               "usage: vexo-emulated-node --mount DIR [--node-name NAME] [--ready-fifo PATH]\n"
               "  [--frames-out FILE] [--flash-out FILE] [--syslog-socket PATH --debug-log FILE|-]\n"
               "  [--remove-on-vanish PATH]... [--run-mode N] [--version A.B.C.D] [--silent]\n"
               "  [--refuse-open] [--vanish-after-frames N] [--wrong-echo-at-frame N]\n"
               "  [--silent-at-frame N] [--answer-delay-ms N] [--hold-queries N]\n"
               "  [--replay TRACE [--replay-verdict FILE]]\n",
               problem);
  std::exit(2);
}

// The whole text must be a number: "12x" stops at the x and an empty text converts nothing, so
// both are refused. A value too large for strtoull comes back as the largest one and fails the
// comparison with max.
std::size_t Number(const char* text, std::size_t max) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value > max) Usage("bad number");
  return static_cast<std::size_t>(value);
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Advances the loop's own index, so the value is not taken for an option in the next round.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage("missing value");
      return argv[++i];
    };
    if (arg == "--mount") {
      o.mountDir = value();
    } else if (arg == "--node-name") {
      o.nodeName = value();
    } else if (arg == "--ready-fifo") {
      o.readyFifo = value();
    } else if (arg == "--frames-out") {
      o.framesOut = value();
    } else if (arg == "--flash-out") {
      o.flashOut = value();
    } else if (arg == "--syslog-socket") {
      o.syslogSocket = value();
    } else if (arg == "--debug-log") {
      o.debugLog = value();
    } else if (arg == "--remove-on-vanish") {
      o.removeOnVanish.emplace_back(value());
    } else if (arg == "--run-mode") {
      o.bridge.runMode = static_cast<std::uint8_t>(Number(value(), 255));
    } else if (arg == "--version") {
      unsigned a = 0, b = 0, c = 0, d = 0;
      // The range is checked before the casts below, which would turn 256 into 0. "1.2.3" fills
      // only three numbers and is refused.
      if (std::sscanf(value(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 255 || b > 255 ||
          c > 255 || d > 255) {
        Usage("bad version");
      }
      o.bridge.version = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                          static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
    } else if (arg == "--silent") {
      o.bridge.silent = true;
    } else if (arg == "--refuse-open") {
      o.transport.refuseOpenForWriting = true;
      o.transport.refuseOpenForReading = true;
    } else if (arg == "--vanish-after-frames") {
      // An absent option leaves the field empty, which is not the same as 0.
      o.vanishAfterFrames = Number(value(), 1U << 30U);
    } else if (arg == "--wrong-echo-at-frame") {
      o.wrongEchoAtFrame = Number(value(), 1U << 30U);
    } else if (arg == "--silent-at-frame") {
      o.silentAtFrame = Number(value(), 1U << 30U);
    } else if (arg == "--answer-delay-ms") {
      o.answerDelayMs = static_cast<std::uint32_t>(Number(value(), 60000));
    } else if (arg == "--replay") {
      o.replay = value();
    } else if (arg == "--replay-verdict") {
      o.replayVerdict = value();
    } else if (arg == "--hold-queries") {
      o.holdQueries = Number(value(), 64);
    } else {
      Usage("unknown option");
    }
  }
  if (o.mountDir.empty()) Usage("--mount is required");
  // Lookup compares the name with a single path component, which cannot contain a slash.
  if (o.nodeName.empty() || o.nodeName.find('/') != std::string::npos) Usage("bad node name");
  return o;
}

}  // namespace vexo_node
