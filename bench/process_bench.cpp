// The programs as a user runs them, each a child process fed the keys of one update
// ("1", "9", any key): wall time and the child's peak resident memory (peak_rss_kb).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs `argv` with `keys` on its standard input and its output discarded; the child's peak
// resident set in KiB, or -1 when it could not be run or did not end with code 0.
long RunChild(const std::vector<std::string>& argv, const std::string& keys) {
  int in[2];
  if (pipe(in) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    close(in[0]);
    close(in[1]);
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    args.reserve(copy.size() + 1);
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  if (pid < 0) {
    close(in[1]);
    return -1;
  }
  const ssize_t written = write(in[1], keys.data(), keys.size());
  close(in[1]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  if (written < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// A child's peak resident set starts from what its parent had resident when it forked, and
// the loader benchmarks hold some 150 MB of text. So the programs are started by a spawner
// forked at start-up, while this process is still small; it runs one program per request.
const std::vector<std::vector<std::string>>& Programs() {
  static const std::vector<std::vector<std::string>> programs = {
#ifdef VEXO_UPDATER_PATH
      {VEXO_UPDATER_PATH},
#else
      {},
#endif
      {VEXO_DEMO_PATH, "--speed", "1000"},
  };
  return programs;
}
enum Program : unsigned char { kUpdater = 0, kDemo = 1 };

int gRequests = -1;
int gAnswers = -1;

long Spawn(Program program) {
  if (gRequests < 0) return RunChild(Programs()[program], "19x");
  long rss = -1;
  if (write(gRequests, &program, 1) != 1 || read(gAnswers, &rss, sizeof rss) != sizeof rss) {
    return -1;
  }
  return rss;
}

}  // namespace

void StartSpawner() {
  int requests[2];
  int answers[2];
  if (pipe(requests) != 0) return;
  if (pipe(answers) != 0) {
    close(requests[0]);
    close(requests[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(requests[1]);
    close(answers[0]);
    unsigned char program = 0;
    while (read(requests[0], &program, 1) == 1) {
      const long rss = program < Programs().size() && !Programs()[program].empty()
                           ? RunChild(Programs()[program], "19x")
                           : -1;
      if (write(answers[1], &rss, sizeof rss) != sizeof rss) break;
    }
    _exit(0);  // the benchmark program ended: its end of the pipe closed
  }
  close(requests[0]);
  close(answers[1]);
  if (pid < 0) {
    close(requests[1]);
    close(answers[0]);
    return;
  }
  gRequests = requests[1];
  gAnswers = answers[0];
}

namespace {

void RunProgram(benchmark::State& state, Program program) {
  long peak = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const long rss = Spawn(program);
    if (rss < 0) {
      state.SkipWithError("the program could not be run or failed");
      return;
    }
    peak = std::max(peak, rss);
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

#ifdef VEXO_UPDATER_PATH
// The product on this machine: with no Vexo bridge attached it searches, reports DEVICE NOT
// FOUND and waits for the key.
void BM_UpdaterNoDevice(benchmark::State& state) { RunProgram(state, kUpdater); }
BENCHMARK(BM_UpdaterNoDevice)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

// The same dialogue and library through a whole update against the emulated device, its
// pauses shortened a thousandfold: the memory a full update needs.
void BM_UpdaterDemoFullUpdate(benchmark::State& state) {
  RunProgram(state, kDemo);
}
BENCHMARK(BM_UpdaterDemoFullUpdate)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
