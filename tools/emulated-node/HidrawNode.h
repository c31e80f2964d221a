// The emulated bridge as a FUSE file that behaves as a hidraw node does:
// - a write takes one output report, report ID in byte 0, and hands it to the model;
// - every report the model answers is queued for each descriptor open for reading at that
//   moment (64 at most per descriptor), without its report ID, as hidraw gives it;
// - a read returns one queued report; with nothing queued it fails with EAGAIN on a
//   non-blocking descriptor and waits otherwise;
// - poll reports readable while something is queued, and always writable;
// - the ioctls for the report descriptor answer with the bridge's (HidrawIoctls.h);
// - once the model's unit has gone, reads fail with EIO, writes with ENODEV and poll reports a
//   hang-up, and the entries that the kernel would remove with the device are removed;
// - with a delay set, the answers to a write reach the readers that much later, in order, from
//   a thread of the node's own (a device answers when its interrupt endpoint is next polled,
//   not inside the write); with queries held, the answers to the first target-information
//   requests wait until as many as asked for have come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Options.h"
#include "Report.h"
#include "RunRecord.h"
#include "VexoBridge.h"

struct fuse_session;
struct fuse_pollhandle;
struct fuse_req;

namespace vexo_node {

class HidrawNode {
 public:
  HidrawNode(const Options& options, VexoLib::emulator::VexoBridge& bridge, RunRecord& record);

  // Mounts, serves until SIGTERM or SIGINT, unmounts. The process's exit code.
  int Run();

  // FUSE callbacks, through the C entry points in HidrawNode.cpp.
  void Lookup(fuse_req* req, std::uint64_t parent, const char* name);
  void GetAttr(fuse_req* req, std::uint64_t ino);
  void Open(fuse_req* req, std::uint64_t ino, int flags, std::uint64_t& fh);
  void Read(fuse_req* req, std::size_t size, std::uint64_t fh, int flags);
  void Write(fuse_req* req, const char* data, std::size_t size);
  void Poll(fuse_req* req, std::uint64_t fh, fuse_pollhandle* ph);
  void Ioctl(fuse_req* req, unsigned command, std::size_t outSize);
  void Release(fuse_req* req, std::uint64_t fh);
  void Interrupted(fuse_req* req);

 private:
  using InputReport = std::vector<std::uint8_t>;
  struct WaitingRead {
    fuse_req* req;
    std::size_t size;
  };
  struct OpenFile {
    bool readable = false;
    std::deque<InputReport> queue;
    std::deque<WaitingRead> waiting;
    fuse_pollhandle* ph = nullptr;
  };

  struct LaterAnswer {
    std::chrono::steady_clock::time_point due;
    VexoLib::emulator::Report answer;
  };

  void Deliver(const VexoLib::emulator::Report& answer);
  void DeliverLater(std::uint32_t delayMs, const VexoLib::emulator::Report& answer);
  void DeliverWhenDue();
  void Answer(const std::vector<VexoLib::emulator::Report>& answers);
  void Vanish();
  static void Notify(OpenFile& file);

  // The FUSE loop's callbacks and the delivery thread meet under this lock.
  std::mutex mutex_;
  // Answers that are not due yet, in the order they go out; the delivery thread's.
  std::mutex laterMutex_;
  std::condition_variable laterChanged_;
  std::deque<LaterAnswer> later_;
  bool stopping_ = false;
  std::thread deliverer_;
  // The held answers to target-information requests, and how many requests are still awaited.
  std::vector<VexoLib::emulator::Report> heldAnswers_;
  std::size_t queriesAwaited_ = 0;

  const Options& options_;
  VexoLib::emulator::VexoBridge& bridge_;
  RunRecord& record_;
  std::map<std::uint64_t, OpenFile> files_;
  std::uint64_t nextFh_ = 1;
  bool gone_ = false;
};

}  // namespace vexo_node
