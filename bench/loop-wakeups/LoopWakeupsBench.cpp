// How often a host blocked in poll() on the library loop's descriptor wakes, in real time:
//
//   loop_wakeups_bench [--seconds=S] [--rounds=N]
//
// Three hosts, each a thread of its own that waits S seconds (default 2): one whose loop has
// nothing scheduled, one with a device object (Init against no bridge: its 100 ms update timer
// runs all the same), and the plainest equivalent of the second, a thread blocked on a timerfd
// that expires every 100 ms. A round runs each once, in alternating order from round to round.
// A wake-up of a library host is "due" when a tick was due as it woke (nothing else is posted
// to it); every other one was for nothing. The figures are printed, not judged.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vexolib/MessageLoop.h"
#include "vexolib/VexoDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Wakeups {
  int total = 0;
  int due = 0;  // with a tick due as the host woke
  double cpuMs = 0;  // the host thread's own CPU time while it waited
};

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
  return static_cast<int>(std::max<std::int64_t>(left, 0));
}

// Waits on `fd` until `seconds` have passed, calling `woken` at each wake-up.
Wakeups WaitOn(int fd, double seconds, const std::function<bool()>& woken) {
  Wakeups counted;
  const double cpuAtStart = ThreadCpuMs();
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  for (int left = MsLeft(end); left > 0; left = MsLeft(end)) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, left) != 1) continue;  // the time is up (or a signal)
    ++counted.total;
    if (woken()) ++counted.due;
  }
  counted.cpuMs = ThreadCpuMs() - cpuAtStart;
  return counted;
}

bool TickDueThenPump() {
  const bool due = VexoLib::MillisecondsUntilNextTick() == 0;
  VexoLib::PumpMessages();
  return due;
}

// `body` on a thread of its own, started through the library as a host's loop thread is.
Wakeups OnLoopThread(const std::function<Wakeups()>& body) {
  Wakeups counted;
  { VexoLib::LoopThread host([&] { counted = body(); }); }  // ends once the body has returned
  return counted;
}

Wakeups NothingScheduled(double seconds) {
  return OnLoopThread(
      [&] { return WaitOn(VexoLib::MessageLoopDescriptor(), seconds, TickDueThenPump); });
}

Wakeups OneDeviceObject(double seconds) {
  return OnLoopThread([&] {
    VexoLib::VexoDevice device;
    device.Init("Vid_04d8&Pid_f1c5", nullptr);
    const Wakeups counted = WaitOn(VexoLib::MessageLoopDescriptor(), seconds, TickDueThenPump);
    device.Final();
    return counted;
  });
}

Wakeups PlainTimerfd(double seconds) {
  Wakeups counted;
  std::thread host([&] {
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    itimerspec every{};
    every.it_interval.tv_nsec = 100'000'000;
    every.it_value = every.it_interval;
    ::timerfd_settime(timer, 0, &every, nullptr);
    counted = WaitOn(timer, seconds, [timer] {
      std::uint64_t expirations = 0;
      return ::read(timer, &expirations, sizeof expirations) == sizeof expirations;
    });
    ::close(timer);
  });
  host.join();
  return counted;
}

struct Host {
  const char* name;
  Wakeups (*run)(double seconds);
  std::vector<Wakeups> rounds;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2.0;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--seconds=", 0) == 0) {
      seconds = std::atof(arg.c_str() + 10);
    } else if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::atoi(arg.c_str() + 9);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds=S] [--rounds=N]\n", argv[0]);
      return 2;
    }
  }
  std::vector<Host> hosts = {{"nothing scheduled", NothingScheduled, {}},
                             {"one device object", OneDeviceObject, {}},
                             {"plain timerfd at 100 ms", PlainTimerfd, {}}};
  std::printf("%d rounds of %.1f s each, in alternating order\n", rounds, seconds);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < hosts.size(); ++k) {
      Host& host = hosts[round % 2 == 0 ? k : hosts.size() - 1 - k];
      host.rounds.push_back(host.run(seconds));
      const Wakeups& w = host.rounds.back();
      std::printf("round %d  %-24s wake-ups %3d  with a tick due %3d  host CPU %.2f ms\n",
                  round + 1, host.name, w.total, w.due, w.cpuMs);
    }
  }
  for (const Host& host : hosts) {
    int least = 1 << 30;
    int most = 0;
    int forNothing = 0;
    for (const Wakeups& w : host.rounds) {
      least = std::min(least, w.total);
      most = std::max(most, w.total);
      forNothing += host.run == PlainTimerfd ? 0 : w.total - w.due;
    }
    std::printf("%-24s wake-ups %d to %d per %.1f s, %d for nothing\n", host.name, least, most,
                seconds, forNothing);
  }
  return 0;
}
