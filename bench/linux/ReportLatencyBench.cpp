// One exchange = a 65-byte target-information request written and its answer read, as the
// library's query makes it: separate write and read handles, overlapped transfers with events.
// Each benchmark reports the median and 99th percentile of single exchanges; the backend's
// added latency is the difference between a "Backend" and the matching "Raw" figure.
//
// Without arguments it runs against a socket pair with an answering thread. With
// --node=PATH it runs against a device node, for example the emulated bridge:
//   tools/with-emulated-device -- linux_report_latency_bench --node=/dev/hidraw2
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform.h"
#include "Utf16.h"
#include "linux/OpenFiles.h"
#include "linux/UniqueFd.h"

namespace {

using namespace VexoLib::platform;
using linux_backend::UniqueFd;
using Clock = std::chrono::steady_clock;
using Report = std::array<std::uint8_t, 65>;

std::string gNode;

Report Request() {
  Report r{};
  r[1] = 0xCC;
  std::fill(r.begin() + 2, r.end(), std::uint8_t{0xFF});
  return r;
}

// Median and 99th percentile of the samples, in microseconds.
void Summarize(benchmark::State& state, std::vector<double>& samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

// A device on the other end of a socket pair that answers every report with its message.
class AnsweringPair {
 public:
  AnsweringPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return;
    host_ = UniqueFd(fds[0]);
    device_ = UniqueFd(fds[1]);
    thread_ = std::thread([this] {
      std::array<std::uint8_t, 65> in{};
      while (::recv(device_.Get(), in.data(), in.size(), 0) == 65) {
        if (::send(device_.Get(), in.data() + 1, 64, 0) != 64) return;
      }
    });
  }
  ~AnsweringPair() {
    ::shutdown(device_.Get(), SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }
  AnsweringPair(const AnsweringPair&) = delete;
  AnsweringPair& operator=(const AnsweringPair&) = delete;
  // One descriptor of the host end, non-blocking as the backend wants it.
  UniqueFd HostDescriptor() const {
    const int fd = ::fcntl(host_.Get(), F_DUPFD_CLOEXEC, 0);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return UniqueFd(fd);
  }

 private:
  UniqueFd host_;
  UniqueFd device_;
  std::thread thread_;
};

struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { CloseHandle(h); }
};

void BackendExchanges(benchmark::State& state, HANDLE write, HANDLE read) {
  const Report request = Request();
  Report answer{};
  Handle writeEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  Handle readEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::vector<double> samples;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const auto start = Clock::now();
    OVERLAPPED w{};
    w.hEvent = writeEvent.h;
    WriteFile(write, request.data(), 65, nullptr, &w);
    WaitForSingleObject(writeEvent.h, 10000);
    GetOverlappedResult(write, &w, nullptr, TRUE);
    OVERLAPPED r{};
    r.hEvent = readEvent.h;
    ReadFile(read, answer.data(), 65, nullptr, &r);
    if (WaitForSingleObject(readEvent.h, 10000) != WAIT_OBJECT_0) {
      state.SkipWithError("no answer");
      break;
    }
    GetOverlappedResult(read, &r, nullptr, TRUE);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    benchmark::DoNotOptimize(answer);
  }
  Summarize(state, samples);
}

void RawExchanges(benchmark::State& state, int write, int read) {
  const Report request = Request();
  std::array<std::uint8_t, 64> answer{};
  std::vector<double> samples;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const auto start = Clock::now();
    if (::write(write, request.data(), request.size()) != 65) {
      state.SkipWithError("write failed");
      break;
    }
    // The best that plain calls do: read at once, and wait only when nothing is there yet.
    ssize_t got = ::read(read, answer.data(), answer.size());
    if (got < 0 && errno == EAGAIN) {
      pollfd p{read, POLLIN, 0};
      if (::poll(&p, 1, 10000) == 1) got = ::read(read, answer.data(), answer.size());
    }
    if (got <= 0) {
      state.SkipWithError("no answer");
      break;
    }
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    benchmark::DoNotOptimize(answer);
  }
  Summarize(state, samples);
}

void BM_Backend_SocketPair(benchmark::State& state) {
  AnsweringPair pair;
  // The read handle exists before the request goes out, as in the library.
  HANDLE read = linux_backend::AddFileHandle(pair.HostDescriptor(), GENERIC_READ, FILE_FLAG_OVERLAPPED);
  HANDLE write = linux_backend::AddFileHandle(pair.HostDescriptor(), GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  BackendExchanges(state, write, read);
  CloseHandle(write);
  CloseHandle(read);
}
BENCHMARK(BM_Backend_SocketPair)->UseRealTime();

void BM_Raw_SocketPair(benchmark::State& state) {
  AnsweringPair pair;
  const UniqueFd read = pair.HostDescriptor();
  const UniqueFd write = pair.HostDescriptor();
  RawExchanges(state, write.Get(), read.Get());
}
BENCHMARK(BM_Raw_SocketPair)->UseRealTime();

void BM_Backend_Node(benchmark::State& state) {
  const std::u16string path = Utf8ToUtf16(gNode);
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE write = CreateFileW(path.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
  HANDLE read = CreateFileW(path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  if (GetLastError() != ERROR_SUCCESS) {
    state.SkipWithError("cannot open the node");
  } else {
    BackendExchanges(state, write, read);
  }
  CloseHandle(write);
  CloseHandle(read);
}

void BM_Raw_Node(benchmark::State& state) {
  const UniqueFd read(::open(gNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const UniqueFd write(::open(gNode.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!read.Valid() || !write.Valid()) {
    state.SkipWithError("cannot open the node");
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    }
    return;
  }
  RawExchanges(state, write.Get(), read.Get());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--node=", 0) == 0) {
      gNode = arg.substr(7);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!gNode.empty()) {
    benchmark::RegisterBenchmark("BM_Backend_Node", BM_Backend_Node)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Raw_Node", BM_Raw_Node)->UseRealTime();
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
