// The emulated bridge as a FUSE file that behaves as a hidraw node does:
// - a write takes one output report, report ID in byte 0, and hands it to the model;
// - every report the model answers is queued for each descriptor open for reading at that
//   moment (64 at most per descriptor), without its report ID, as hidraw gives it;
// - a read returns one queued report; with nothing queued it fails with EAGAIN on a
//   non-blocking descriptor and waits otherwise;
// - poll reports readable while something is queued, and always writable;
// - the ioctls for the report descriptor answer with the bridge's (HidrawIoctls.h);
// - once the model's unit has gone, reads fail with EIO, writes with ENODEV and poll reports a
//   hang-up, and the entries that the kernel would remove with the device are removed.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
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

  void Deliver(const VexoLib::emulator::Report& answer);
  void Vanish();
  static void Notify(OpenFile& file);

  const Options& options_;
  VexoLib::emulator::VexoBridge& bridge_;
  RunRecord& record_;
  std::map<std::uint64_t, OpenFile> files_;
  std::uint64_t nextFh_ = 1;
  bool gone_ = false;
};

}  // namespace vexo_node
