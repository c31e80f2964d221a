// The CPU time of one whole update on the real clock against a device node (the emulated
// bridge), measured side by side with the plainest program that makes the same update
// (PlainUpdate.h): the library in this process against the plain loop in this process, and the
// two programs as child processes (TILO_ZE_update fed its keys, `vexo flash --yes` of the same
// image) against the plain loop as a program of its own (PlainProgram.cpp), each measured by
// getrusage/wait4 and by the kernel's task clock (TaskClock.h). Each round runs every kind once,
// the order reversed from one round to the next, so that all meet the same machine.
//
//   tools/with-emulated-device --debug-log /dev/null -- update_cpu_bench --node=/dev/hidraw2
//       [--rounds=N] [--trace=FILE] [--updater=PATH]... [--vexo=PATH]... [--only=KIND,...]
//
// Each update takes about 47 s of pauses.
#include <sys/resource.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ChildUpdate.h"
#include "HexCode.h"
#include "PlainUpdate.h"
#include "ProcessCpu.h"
#include "TaskClock.h"
#include "vexolib/Trace.h"
#include "vexolib/VexoDevice.h"

namespace {

using UpdateCpu::ChildFigures;

bool LibraryUpdate() {
  VexoLib::VexoDevice device;
  const bool ok = device.Init("Vid_04d8&Pid_f1c5", nullptr) &&
                  device.OpenTiloHEXFile(HexCode::Lines) && device.TiloProgram(true) == 0;
  device.Final();
  return ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Kind {
  Kind(std::string n, std::function<ChildFigures()> u, std::size_t b = 0)
      : name(std::move(n)), update(std::move(u)), baseline(b) {}
  std::string name;
  std::function<ChildFigures()> update;
  // The kind its ratios are to: the plain loop measured the same way (in this process, or as a
  // program of its own).
  std::size_t baseline;
  std::vector<double> cpu;
  std::vector<double> taskClock;
  std::vector<double> wall;
  std::vector<double> voluntary;
  std::vector<double> involuntary;
};

// An update made in this process: the CPU time of every thread of it.
ChildFigures InProcess(const std::function<bool()>& update) {
  ChildFigures figures;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const double cpuBefore = VexoBench::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  figures.ok = update();
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.cpuSeconds = VexoBench::ProcessCpuSeconds() - cpuBefore;
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  figures.voluntarySwitches = after.ru_nvcsw - before.ru_nvcsw;
  figures.involuntarySwitches = after.ru_nivcsw - before.ru_nivcsw;
  return figures;
}

// The embedded image as a file, for vexo flash: the very records the updater carries.
std::string WriteImageFile() {
  char path[] = "/tmp/update-cpu-image.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  std::ofstream out(path);
  for (const std::string& line : HexCode::Lines) out << line << '\n';
  return out ? path : std::string();
}

std::string Value(const std::string& arg, const char* option) {
  const std::string prefix = std::string(option) + "=";
  return arg.rfind(prefix, 0) == 0 ? arg.substr(prefix.size()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string node;
  std::string tracePath;
  std::string only;
  // Each --updater and --vexo adds a kind (builds side by side); without any, this build's.
  std::vector<std::string> updaters;
  std::vector<std::string> vexos;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!Value(arg, "--node").empty()) node = Value(arg, "--node");
    if (!Value(arg, "--rounds").empty()) rounds = std::atoi(Value(arg, "--rounds").c_str());
    if (!Value(arg, "--trace").empty()) tracePath = Value(arg, "--trace");
    if (!Value(arg, "--updater").empty()) updaters.push_back(Value(arg, "--updater"));
    if (!Value(arg, "--vexo").empty()) vexos.push_back(Value(arg, "--vexo"));
    if (!Value(arg, "--only").empty()) only = std::string(",").append(Value(arg, "--only")).append(",");
  }
  if (node.empty() || rounds < 1) {
    std::fprintf(stderr,
                 "usage: %s --node=PATH [--rounds=N] [--trace=FILE] [--updater=PATH] [--vexo=PATH]"
                 " [--only=plain,library,traced,wakes,updater,vexo,vexo-quiet]\n",
                 argv[0]);
    return 2;
  }
  std::string plainProgram;
#ifdef VEXO_PLAIN_PROGRAM_PATH
  plainProgram = VEXO_PLAIN_PROGRAM_PATH;
#endif
#ifdef VEXO_UPDATER_PATH
  if (updaters.empty()) updaters.emplace_back(VEXO_UPDATER_PATH);
#endif
#ifdef VEXO_TOOL_PATH
  if (vexos.empty()) vexos.emplace_back(VEXO_TOOL_PATH);
#endif
  // A child that ends before it has read its keys must not end this process.
  std::signal(SIGPIPE, SIG_IGN);
  openlog("update_cpu_bench", 0, LOG_USER);
  const auto image = UpdateCpu::PlainImage();
  const std::string imageFile = vexos.empty() ? std::string() : WriteImageFile();

  std::vector<Kind> kinds;
  const auto wanted = [&](const char* key) { return only.empty() || only.find(std::string(",") + key + ",") != std::string::npos; };
  // The baseline of the kinds in this process first.
  kinds.emplace_back("plain write/read loop", [&] { return InProcess([&] { return UpdateCpu::PlainUpdate(node, image); }); });
  if (wanted("library")) kinds.emplace_back("library (Init, load, run)", [] { return InProcess(LibraryUpdate); });
  // What a thread that only wakes costs here: vexo's redraws, four a second through the run,
  // without the redraws. On a virtual machine a wake alone can cost as much as an exchange.
  if (wanted("wakes")) {
    kinds.emplace_back("bare wakes, 4 a second", [] {
      return InProcess([] {
        UpdateCpu::WakeOnly(std::chrono::milliseconds(250), UpdateCpu::kRunWakes);
        return true;
      });
    });
  }
  if (!tracePath.empty() && wanted("traced")) {
    kinds.emplace_back("library with a trace", [&] {
                       return InProcess([&] {
                         if (!VexoLib::StartTrace(tracePath, "update_cpu_bench")) return false;
                         const bool updated = LibraryUpdate();
                         VexoLib::StopTrace();
                         return updated;
                       });
                     });
  }
  // The programs' baseline: the same loop, started and ended as a program; made with the first
  // program's kind.
  std::optional<std::size_t> programKind;
  const auto programBaseline = [&]() -> std::size_t {
    if (plainProgram.empty()) return 0;
    if (!programKind) {
      programKind = kinds.size();
      kinds.emplace_back("plain loop as a program", [&] { return UpdateCpu::RunChild({plainProgram, node}, ""); },
                         *programKind);
    }
    return *programKind;
  };
  // Named by their paths when there are several of a program.
  const auto name = [](const char* what, const std::vector<std::string>& all, const std::string& path) {
    return all.size() > 1 ? std::string(what) + " " + path : std::string(what);
  };
  for (const std::string& updater : updaters) {
    if (!wanted("updater")) break;
    const std::size_t baseline = programBaseline();
    kinds.emplace_back(name("TILO_ZE_update (keys 1 9 x)", updaters, updater),
                       [&updater] { return UpdateCpu::RunChild({updater}, "19x"); }, baseline);
  }
  for (const std::string& vexo : vexos) {
    if (imageFile.empty() || !wanted("vexo")) break;
    const std::size_t baseline = programBaseline();
    kinds.emplace_back(name("vexo flash --yes", vexos, vexo),
                       [&vexo, &imageFile] { return UpdateCpu::RunChild({vexo, "flash", "--yes", imageFile}, ""); },
                       baseline);
  }
  // The same without its progress drawn: what the drawing costs.
  for (const std::string& vexo : vexos) {
    if (imageFile.empty() || !wanted("vexo-quiet")) break;
    const std::size_t baseline = programBaseline();
    kinds.emplace_back(name("vexo flash --yes --quiet", vexos, vexo), [&vexo, &imageFile] {
                         return UpdateCpu::RunChild({vexo, "flash", "--yes", "--quiet", imageFile}, "");
                       }, baseline);
  }

  const UpdateCpu::TaskClock taskClock;
  if (!taskClock.Available()) std::printf("no task clock here (perf_event_open): its figures are 0\n");
  std::vector<std::size_t> order(kinds.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  for (int round = 0; round < rounds; ++round) {
    for (const std::size_t k : order) {
      const double counted = taskClock.Seconds();
      const ChildFigures figures = kinds[k].update();
      kinds[k].taskClock.push_back(taskClock.Seconds() - counted);
      if (!figures.ok) {
        std::fprintf(stderr, "update of %s failed\n", kinds[k].name.c_str());
        if (!imageFile.empty()) std::remove(imageFile.c_str());
        return 1;
      }
      kinds[k].cpu.push_back(figures.cpuSeconds);
      kinds[k].wall.push_back(figures.wallSeconds);
      kinds[k].voluntary.push_back(static_cast<double>(figures.voluntarySwitches));
      kinds[k].involuntary.push_back(static_cast<double>(figures.involuntarySwitches));
    }
    std::printf("round %d done\n", round + 1);
    std::fflush(stdout);
    std::reverse(order.begin(), order.end());
  }
  if (!imageFile.empty()) std::remove(imageFile.c_str());

  // Each round's ratio to the baseline of the same round, then their median.
  const auto ratios = [](const std::vector<double>& of, const std::vector<double>& to) {
    std::vector<double> r;
    for (std::size_t i = 0; i < of.size(); ++i) r.push_back(of[i] / to[i]);
    return r;
  };
  const auto listed = [](const std::vector<double>& values) {
    std::ostringstream out;
    for (const double v : values) out << ' ' << std::fixed << std::setprecision(3) << v;
    return out.str();
  };
  for (const Kind& kind : kinds) {
    const Kind& plain = kinds[kind.baseline];
    std::vector<double> sorted = kind.cpu;
    std::sort(sorted.begin(), sorted.end());
    const auto cpuRatios = ratios(kind.cpu, plain.cpu);
    const auto clockRatios = ratios(kind.taskClock, plain.taskClock);
    std::printf("%-30s CPU s  min %.3f  median %.3f  max %.3f  wall s median %.3f  / %s: median of"
                " rounds %.3f (rounds:%s)  task clock s median %.3f, / plain %.3f (rounds:%s)"
                "  switches: voluntary %.0f, involuntary %.0f (medians)\n",
                kind.name.c_str(), sorted.front(), Median(kind.cpu), sorted.back(), Median(kind.wall),
                plain.name.c_str(), Median(cpuRatios), listed(cpuRatios).c_str(), Median(kind.taskClock),
                Median(clockRatios), listed(clockRatios).c_str(), Median(kind.voluntary), Median(kind.involuntary));
  }
  const auto traced = std::find_if(kinds.begin(), kinds.end(), [](const Kind& k) { return k.name == "library with a trace"; });
  if (traced != kinds.end() && kinds.size() > 1 && kinds[1].name.rfind("library (", 0) == 0) {
    std::printf("trace on / off: CPU %.3f, wall %.4f\n", Median(traced->cpu) / Median(kinds[1].cpu),
                Median(traced->wall) / Median(kinds[1].wall));
  }
  return 0;
}
