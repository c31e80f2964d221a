// An open device node with its transfers in the shapes the library expects: overlapped reads and
// writes that end later with their record filled and their event signalled, synchronous ones
// that wait for the same ending, and cancellation that has ended a transfer when it returns.
//
// Reads are tried at once and otherwise completed by the I/O thread when the descriptor becomes
// readable; every write is carried out by the I/O thread, so that a write the kernel holds up
// never blocks the caller beyond what it asked for and can always be cancelled.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "../Platform.h"
#include "HandleTable.h"
#include "UniqueFd.h"

namespace VexoLib::platform::linux_backend {

class IoThread;

struct Transfer {
  enum class Kind { Read, Write };
  Kind kind = Kind::Read;
  OVERLAPPED* overlapped = nullptr;  // null: a synchronous caller waits for the ending
  HANDLE event = nullptr;            // the record's event, taken when the transfer starts
  BYTE* readBuffer = nullptr;
  DWORD length = 0;
  std::vector<BYTE> outgoing;  // a copy: a cancelled write may still be in the kernel
  bool ended = false;
  DWORD status = ERROR_IO_PENDING;
  DWORD transferred = 0;
};

class DeviceFile final : public KernelObject, public std::enable_shared_from_this<DeviceFile> {
 public:
  static std::shared_ptr<DeviceFile> Create(IoThread& io, UniqueFd fd, bool canRead,
                                            bool canWrite, bool overlapped);
  DeviceFile(IoThread& io, UniqueFd fd, bool canRead, bool canWrite, bool overlapped);
  ~DeviceFile() override;
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;

  // A read delivers one input report as the kernel gives it (without a report ID for a device
  // without numbered reports) from byte 1, with byte 0 = 0.
  BOOL Read(void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped);
  // A write sends the buffer as it is, report ID in byte 0.
  BOOL Write(const void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped);
  BOOL Result(OVERLAPPED* overlapped, DWORD* transferred, bool wait);
  // Ends the transfers of `overlapped`, or all of them when it is null.
  BOOL Cancel(OVERLAPPED* overlapped);
  // Cancels everything and takes the descriptor out of the I/O thread's watch.
  void Close();

  // Called on the I/O thread.
  void OnReady(std::uint32_t epollEvents);
  void PumpWrites();

 private:
  struct Outcome {
    DWORD status;
    DWORD transferred;
  };
  using Lock = std::unique_lock<std::mutex>;

  std::shared_ptr<Transfer> Start(Transfer::Kind kind, OVERLAPPED* overlapped);
  BOOL Report(const Transfer& t, DWORD* transferred);
  BOOL AwaitOrPending(Lock& lock, const std::shared_ptr<Transfer>& t, DWORD* transferred);
  std::optional<Outcome> ReadOnce(Transfer& t);
  void Finish(Transfer& t, DWORD status, DWORD transferred);
  bool CancelMatching(OVERLAPPED* overlapped);
  void PumpReadsLocked();
  void UpdateInterestLocked();
  [[nodiscard]] bool IsPending(const OVERLAPPED* overlapped) const;

  IoThread& io_;
  const UniqueFd fd_;
  const bool canRead_;
  const bool canWrite_;
  const bool overlapped_;
  std::uint64_t id_ = 0;

  std::mutex mutex_;
  std::condition_variable ended_;
  std::deque<std::shared_ptr<Transfer>> reads_;
  std::deque<std::shared_ptr<Transfer>> writes_;
  std::shared_ptr<Transfer> writing_;  // taken by the I/O thread, in the kernel right now
  bool waitingForRoom_ = false;        // the last write found the descriptor full
  std::uint32_t interest_ = 0;         // what epoll watches for now
  bool closed_ = false;
};

}  // namespace VexoLib::platform::linux_backend
