/*
 * Builds a flat image from the embedded hex records, then sends it to a device node as 65-byte
 * reports, checking the answer to one before sending the next. The update request comes first,
 * then the erase, the packets and a closing command; a failed exchange turns ok false, and that
 * stops the exchanges after it. One device address stands for two image bytes, so an image offset
 * is twice the distance from kStart.
 */
#include "PlainUpdate.h"

#include <fcntl.h>
#include <poll.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <numeric>

#include "HexCode.h"

namespace UpdateCpu {

namespace {

using Report = std::array<std::uint8_t, 65>;

constexpr std::uint32_t kStart = 0x2000;
constexpr std::uint32_t kSize = 0x12000;
constexpr int kAnswerTimeoutMs = 8000;

// A pause to a deadline, as the platform's pauses are made.
void Pause(int ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
  // clock_nanosleep refuses a nanosecond field of a full second or more, so the excess is carried:
  // 50 ms after 7.98 s becomes 8 s and 30,000,000 ns.
  if (deadline.tv_nsec >= 1'000'000'000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1'000'000'000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

// The answer, read at once; only when nothing is there yet does it wait in poll().
ssize_t ReadAnswer(int rfd, std::array<std::uint8_t, 64>& answer) {
  ssize_t got = read(rfd, answer.data(), answer.size());
  if (got < 0 && errno == EAGAIN) {
    pollfd p{rfd, POLLIN, 0};
    if (poll(&p, 1, kAnswerTimeoutMs) == 1) got = read(rfd, answer.data(), answer.size());
  }
  return got;
}

// False on a short write, on no answer in time, or when report byte 6 is not the expected code.
// With echoAddress, the address in bytes 7 to 10 must come back unchanged too.
bool Exchange(int wfd, int rfd, const Report& frame, std::uint8_t expect, bool echoAddress) {
  if (write(wfd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
  std::array<std::uint8_t, 64> answer{};
  if (ReadAnswer(rfd, answer) <= 0) return false;
  // Report byte i is answer[i - 1].
  if (answer[5] != expect) return false;
  return !echoAddress || std::equal(answer.begin() + 6, answer.begin() + 10, frame.begin() + 7);
}

Report Short(std::uint8_t code, std::uint8_t check) {
  Report r{};
  const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x06, code, check};
  std::copy(std::begin(head), std::end(head), r.begin());
  return r;
}

}  // namespace

std::vector<std::uint8_t> PlainImage() {
  std::vector<std::uint8_t> image(std::size_t{kSize} * 2, 0xFF);
  std::uint32_t upper = 0;
  for (const std::string& line : HexCode::Lines) {
    // The records are well formed: two hexadecimal digits a byte, after the colon.
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    const auto byte = [&](std::size_t at) {
      return static_cast<std::uint8_t>(digit(line[1 + at * 2]) << 4 | digit(line[2 + at * 2]));
    };
    const std::uint8_t count = byte(0);
    const std::uint32_t address = std::uint32_t{byte(1)} << 8 | byte(2);
    const std::uint8_t type = byte(3);
    if (type == 4) upper = std::uint32_t{byte(4)} << 8 | byte(5);
    if (type != 0) continue;
    const std::uint32_t a = upper << 16 | address;
    // In bytes the region runs from 0x4000 up to 0x28000. With upper 1 and address 0, a is 0x10000
    // and the data starts at image offset 0xC000.
    if (a < kStart * 2 || a >= (kStart + kSize) * 2) continue;
    // A record that runs over the region's end is cut there: 16 bytes from 0x27FF8 store only the
    // first 8.
    for (std::uint8_t k = 0; k < count && a - kStart * 2 + k < image.size(); ++k) {
      image[a - kStart * 2 + k] = byte(4 + k);
    }
  }
  return image;
}

bool PlainUpdate(const std::string& node, const std::vector<std::uint8_t>& image) {
  // Non-blocking, as the backend opens a node: a read with nothing there says so at once.
  const int wfd = open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const int rfd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  bool ok = wfd >= 0 && rfd >= 0;
  syslog(LOG_DEBUG, "%s", "\nUPDATE STARTED\n");
  ok = ok && Exchange(wfd, rfd, Short(0x59, 0x39), 0x59, false);
  if (ok) Pause(5000);
  ok = ok && Exchange(wfd, rfd, Short(0x01, 0xE1), 0x01, false);
  if (ok) {
    syslog(LOG_DEBUG, "%s", "\nERASE COMPLETED\n");
    Pause(5000);
  }
  Report packet{};
  bool pending = false;
  // The inner loop advances address and at together, so a skipped blank packet still moves the run
  // forward.
  for (std::uint32_t address = kStart, at = 0; ok && address < kStart + kSize;) {
    syslog(LOG_DEBUG, "0x%X\n", address);
    packet = Report{};
    const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x3F, 0x0A};
    std::copy(std::begin(head), std::end(head), packet.begin());
    for (std::size_t i = 0; i < 4; ++i) packet[7 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    std::size_t taken = 0;
    bool blank = true;
    while (taken < 52 && address < kStart + kSize) {
      const std::uint8_t first = image[at++];
      const std::uint8_t second = image[at++];
      // At an odd address the second byte does not count: 0xFF 0x00 is blank at 0x2001 but not at
      // 0x2000.
      if (first != 0xFF || (second != 0xFF && address % 2 == 0)) blank = false;
      packet[12 + taken++] = first;
      packet[12 + taken++] = second;
      ++address;
    }
    packet[11] = static_cast<std::uint8_t>(taken);
    if (taken < 52) {
      // The data must end at byte 63. The region's 73728 addresses fill 2835 packets of 26 and
      // leave 18, so the last packet's 36 bytes move from 12 to 28. The ranges overlap, hence the
      // backward copy.
      std::copy_backward(packet.begin() + 12, packet.begin() + 12 + static_cast<long>(taken), packet.begin() + 64);
      std::fill(packet.begin() + 12, packet.begin() + 64 - static_cast<long>(taken), std::uint8_t{0});
    }
    if (blank) {
      pending = true;
      continue;
    }
    if (pending) {
      ok = Exchange(wfd, rfd, Short(0x5A, 0xE7), 0x5A, false);
      Pause(50);
      pending = false;
    }
    // The sum, modulo 256, covers the whole data field, so it is taken after the shift.
    packet[64] = static_cast<std::uint8_t>(std::accumulate(packet.begin() + 12, packet.begin() + 64, 0U));
    ok = ok && Exchange(wfd, rfd, packet, 0x0A, true);
    Pause(50);
  }
  ok = ok && Exchange(wfd, rfd, Short(0x5A, 0xE7), 0x5A, false);
  if (ok) {
    Pause(50);
    syslog(LOG_DEBUG, "%s", "\nUPDATE COMPLETED\n");
  }
  if (wfd >= 0) close(wfd);
  if (rfd >= 0) close(rfd);
  return ok;
}

void WakeOnly(std::chrono::milliseconds every, int count) {
  for (int i = 0; i < count; ++i) Pause(static_cast<int>(every.count()));
}

}  // namespace UpdateCpu
