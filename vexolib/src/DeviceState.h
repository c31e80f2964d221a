// The fields of a device object, in their declaration order, with their start values.
//
// Fields that several threads touch are atomics (the exchange and programming threads, the
// supervision worker, the update timer and the host thread meet here); records that a thread
// may still read after the host has dropped them (the device path, the memory image) are held
// by shared ownership.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HandlerList.h"
#include "MemoryRegion.h"
#include "runs/Run.h"
#include "component/BackgroundWorker.h"
#include "component/Thread.h"
#include "component/WorkerInput.h"
#include "vexolib/VexoDevice.h"

namespace VexoLib {

class DeviceMessageListener;
class UpdateTimerHandle;

// The device-path record: the path of the interface discovery found, shared with every thread
// that still opens it while discovery replaces or drops the member.
using DevicePathRecord = std::shared_ptr<const std::string>;

// A thread reference of the device object: empty, or the thread of the last run of one kind,
// with that run.
class ThreadSlot {
 public:
  void Set(std::shared_ptr<Thread> thread, std::shared_ptr<Run> run) {
    std::lock_guard lock(mutex_);
    thread_ = std::move(thread);
    run_ = std::move(run);
  }
  void Clear() { Set(nullptr, nullptr); }
  [[nodiscard]] std::shared_ptr<Thread> Get() const {
    std::lock_guard lock(mutex_);
    return thread_;
  }
  // A thread that is still running; an empty reference counts as idle.
  [[nodiscard]] bool Running() const {
    auto t = Get();
    return t && t->IsAlive();
  }
  // Running, for a start's busy test. A run that has made its last store and said its last
  // line has only its return left: its host may already have seen its outcome and start the
  // next, so that return is awaited (at most `returnMs`) rather than the start refused.
  [[nodiscard]] bool Busy(std::uint32_t returnMs) const {
    std::shared_ptr<Thread> thread;
    std::shared_ptr<Run> run;
    {
      std::lock_guard lock(mutex_);
      thread = thread_;
      run = run_;
    }
    if (!thread || !thread->IsAlive()) return false;
    return !(run && run->HasFinished() && thread->WaitFor(returnMs));
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Thread> thread_;
  std::shared_ptr<Run> run_;
};

struct VexoDevice::State {
  explicit State(VexoDevice& owner) : self(&owner) {}

  VexoDevice* self;  // the sender of the events

  WindowHandle container_control = nullptr;
  std::shared_ptr<DeviceMessageListener> message_listener;  // declared, never created
  HandlerList<DeviceStatusEventHandler> OnDeviceStatusChanged;
  HandlerList<NewNotificationEventHandler> OnNewNotification;
  HandlerList<MessageReceivedEventHandler> OnMessageReceived;
  std::string device_id;
  // Set by InitAt: the one interface discovery may take (its path as the system lists it);
  // empty after Init, which takes the first that matches device_id.
  std::string chosen_path;
  std::atomic<bool> is_device_attached{false};
  std::string fw_version;
  std::atomic<std::int32_t> AttachedState{0};
  std::atomic<std::int32_t> AttachedButBroken{0};
  // RunMode, applicationState and the three result fields are all the supervision worker
  // settles by: each store wakes it (WorkerInput), through this, which the worker shares and
  // which outlives the fields (a run abandoned by the destructor stores after the worker went).
  std::shared_ptr<WorkerWake> workerWake = std::make_shared<WorkerWake>();
  WorkerInput<std::int32_t> RunMode{0, *workerWake};
  std::shared_ptr<UpdateTimerHandle> UpdateTimer;  // shared: the type lives with the timer
  ByteArray wr_buffer;
  ByteArray rd_buffer;
  std::atomic<std::int32_t> DevLastErr{0};
  std::atomic<std::int32_t> running_mode{0};
  // The region record and the memory image (tiloMemoryRegion and pTiloData), made by Init and
  // dropped by Final; a run that is still reading them keeps its own reference.
  std::shared_ptr<TiloMemory> memory;
  ThreadSlot ReadRequestThread;
  ThreadSlot WriteRequestThread;
  ThreadSlot TiloProgramThread;
  WorkerInput<std::uint8_t> ReadRequestThreadResults{0, *workerWake};
  WorkerInput<std::uint8_t> WriteRequestThreadResults{0, *workerWake};
  WorkerInput<std::uint8_t> TiloProgramThreadResults{0, *workerWake};
  WorkerInput<std::uint8_t> applicationState{0, *workerWake};
  std::atomic<bool> read_request_available{false};
  DevicePathRecord DetailedInterfaceDataStructure;
  std::unique_ptr<BackgroundWorker> SysManager;
  IContainer* components = nullptr;  // disposed with the object when set; nothing sets it

  // Per-cent of packet positions the running programming run has walked (-1 when none runs),
  // its phase and the program packets the unit has answered (-1 before the first run; after a
  // run, what it reached). Written by the run, read by the update timer's tick.
  std::atomic<std::int32_t> programmingProgress{-1};
  std::atomic<std::int32_t> programmingPhase{-1};
  std::atomic<std::int32_t> programmingPackets{-1};

  // How the last programming run went (LastProgrammingReport): written by the run at its end,
  // or by its blocking starter when it gives the run up.
  mutable std::mutex reportMutex;
  ProgrammingReport lastProgrammingReport;

  // The host's sink for this object's text (SetTextSink); a run keeps the one it started with.
  std::shared_ptr<const TextSink> textSink;

  // The device object's own lock: taken by the events' add and remove.
  std::mutex lock;

  // Every thread the object started, so that the destructor can join them all.
  std::mutex threadsMutex;
  std::vector<std::shared_ptr<Thread>> threads;
  void Keep(const std::shared_ptr<Thread>& thread);

  // Whether the last Init or DeviceChange found the device held by another process's
  // programming run.
  std::atomic<bool> deviceInUse{false};

  // The requests and programming runs that may still be under way, so that destruction can
  // abandon them.
  RunList runs;

  // The last read request, for ReadRequestOutcome; the last programming run started without
  // blocking, whose end the update timer announces.
  RunSlot lastReadRequest;
  RunSlot lastNonBlockingRun;

  // Size of the memory image in bytes; 0 without one.
  [[nodiscard]] std::size_t ImageSize() const { return memory ? memory->imageSize : 0; }
};


}  // namespace VexoLib
