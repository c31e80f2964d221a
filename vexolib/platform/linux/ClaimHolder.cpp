/*
 * Finds which other process holds an exclusive flock on a file by matching the file's device and
 * inode against the text of /proc/locks. ClaimHolder passes the path to DescribeClaimHolder, which
 * stats it, gives the lock text to ExclusiveFlockHolder and looks up a name for the process ID
 * that comes back. Without an ID the answer is empty; without a name it is the ID alone.
 */
#include "ClaimHolder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <vector>

#include "../Platform.h"
#include "SysfsFiles.h"

namespace VexoLib::platform {

namespace linux_backend {

namespace {

// /proc/locks grows with the system's locks; far more than any real system holds.
constexpr std::size_t kLocksLimit = std::size_t{1} << 20;

// The fields are views into the caller's text and must not outlive it; a run of blanks separates
// only once.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const auto end = line.find_first_of(" \t");
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return fields;
}

template <class Number>
bool Parse(std::string_view text, Number& value, int base) {
  // The whole text must be the number: "12x" and an empty field both fail.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// "MAJ:MIN:INODE", the first two hexadecimal, as the kernel prints a lock's file.
bool SameFile(std::string_view file, unsigned major, unsigned minor, unsigned long inode) {
  const auto first = file.find(':');
  // With no first colon the search starts at npos and finds nothing; npos + 1 would wrap to 0.
  const auto second = file.find(':', first == std::string_view::npos ? first : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  unsigned maj = 0;
  unsigned min = 0;
  unsigned long ino = 0;
  // "fd:01:77" matches major 253, minor 1, inode 77.
  return Parse(file.substr(0, first), maj, 16) && Parse(file.substr(first + 1, second - first - 1), min, 16) &&
         Parse(file.substr(second + 1), ino, 10) && maj == major && min == minor && ino == inode;
}

// The limit is tested before each line, so the text may pass it by one line; an unreadable file
// gives an empty text.
std::string ReadLocks() {
  std::ifstream file("/proc/locks");
  std::string text;
  std::string line;
  while (text.size() < kLocksLimit && std::getline(file, line)) text.append(line).push_back('\n');
  return text;
}

}  // namespace

std::optional<pid_t> ExclusiveFlockHolder(std::string_view locks, unsigned major, unsigned minor,
                                          unsigned long inode, pid_t self) {
  while (!locks.empty()) {
    const auto end = locks.find('\n');
    const auto fields = Fields(locks.substr(0, end));
    locks.remove_prefix(end == std::string_view::npos ? locks.size() : end + 1);
    // "N: FLOCK ADVISORY WRITE PID MAJ:MIN:INODE START END"; a waiter's line has "->" after N.
    if (fields.size() < 6 || fields[1] != "FLOCK" || fields[3] != "WRITE") continue;
    pid_t pid = 0;
    // Skipping a line keeps the search going, so another process's lock further down is still
    // found.
    if (!Parse(fields[4], pid, 10) || pid <= 0 || pid == self) continue;
    if (SameFile(fields[5], major, minor, inode)) return pid;
  }
  return std::nullopt;
}

std::string DescribeClaimHolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  // The lock text is a temporary that lasts until this statement ends; only the number is kept.
  const auto holder = ExclusiveFlockHolder(ReadLocks(), ::major(st.st_dev), ::minor(st.st_dev),
                                           static_cast<unsigned long>(st.st_ino), ::getpid());
  if (!holder) return {};
  const std::string pid = std::to_string(*holder);
  auto name = ReadAttribute("/proc/" + pid + "/comm");
  // The holder may have ended since the locks were read.
  if (!name || name->empty()) return "process " + pid;
  if (name->back() == '\n') name->pop_back();
  return *name + ", process " + pid;
}

}  // namespace linux_backend

std::string ClaimHolder(const std::string& path) { return linux_backend::DescribeClaimHolder(path); }

}  // namespace VexoLib::platform
