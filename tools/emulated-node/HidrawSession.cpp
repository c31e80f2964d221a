// The node's FUSE session: the low-level callbacks, each handing its request to the node, and
// the loop that serves them until SIGTERM or SIGINT.
#include "HidrawNode.h"

#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>

namespace vexo_node {

namespace {

HidrawNode& Node(fuse_req_t req) { return *static_cast<HidrawNode*>(fuse_req_userdata(req)); }

void OnLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  Node(req).Lookup(req, parent, name);
}
void OnGetAttr(fuse_req_t req, fuse_ino_t ino, fuse_file_info* /*fi*/) { Node(req).GetAttr(req, ino); }
void OnOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  // One report per read and write, never through the page cache.
  fi->direct_io = 1;
  fi->nonseekable = 1;
  fi->keep_cache = 0;
  Node(req).Open(req, ino, fi->flags, fi->fh);
}
void OnRead(fuse_req_t req, fuse_ino_t /*ino*/, size_t size, off_t /*off*/, fuse_file_info* fi) {
  Node(req).Read(req, size, fi->fh, fi->flags);
}
void OnWrite(fuse_req_t req, fuse_ino_t /*ino*/, const char* buf, size_t size, off_t /*off*/,
             fuse_file_info* /*fi*/) {
  Node(req).Write(req, buf, size);
}
void OnPoll(fuse_req_t req, fuse_ino_t /*ino*/, fuse_file_info* fi, fuse_pollhandle* ph) {
  Node(req).Poll(req, fi->fh, ph);
}
void OnIoctl(fuse_req_t req, fuse_ino_t /*ino*/, int cmd, void* /*arg*/, fuse_file_info* /*fi*/,
             unsigned /*flags*/, const void* /*in_buf*/, size_t /*in_bufsz*/, size_t out_bufsz) {
  Node(req).Ioctl(req, static_cast<unsigned>(cmd), out_bufsz);
}
void OnRelease(fuse_req_t req, fuse_ino_t /*ino*/, fuse_file_info* fi) {
  Node(req).Release(req, fi->fh);
}

}  // namespace

int HidrawNode::Run() {
  fuse_lowlevel_ops ops{};
  ops.lookup = OnLookup;
  ops.getattr = OnGetAttr;
  ops.open = OnOpen;
  ops.read = OnRead;
  ops.write = OnWrite;
  ops.poll = OnPoll;
  ops.ioctl = OnIoctl;
  ops.release = OnRelease;

  std::string program = "vexo-emulated-node";
  std::string dashO = "-o";
  std::string mountOptions = "fsname=vexo-emulated-node,subtype=vexo";
  char* argv[] = {program.data(), dashO.data(), mountOptions.data(), nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, argv);
  fuse_session* se = fuse_session_new(&args, &ops, sizeof ops, this);
  if (se == nullptr) return 1;
  int result = 1;
  if (fuse_set_signal_handlers(se) == 0) {
    if (fuse_session_mount(se, options_.mountDir.c_str()) == 0) {
      if (!options_.readyFifo.empty()) {
        if (std::FILE* ready = std::fopen(options_.readyFifo.c_str(), "w")) {
          std::fputs("ready\n", ready);
          std::fclose(ready);
        }
      }
      if (options_.answerDelayMs != 0) {
        deliverer_ = std::thread([this] {
          // SIGTERM ends the loop on the loop's own thread, which sits in a read of the device.
          sigset_t all;
          sigfillset(&all);
          pthread_sigmask(SIG_BLOCK, &all, nullptr);
          DeliverWhenDue();
        });
      }
      // A stop by SIGTERM or SIGINT is the normal end.
      result = fuse_session_loop(se) < 0 ? 1 : 0;
      if (deliverer_.joinable()) {
        {
          const std::lock_guard lock(laterMutex_);
          stopping_ = true;
        }
        laterChanged_.notify_one();
        deliverer_.join();
      }
      fuse_session_unmount(se);
    }
    fuse_remove_signal_handlers(se);
  }
  fuse_session_destroy(se);
  return result;
}

}  // namespace vexo_node
