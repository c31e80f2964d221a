// The 100 ms update timer: its ticks turn what changed into events for the host.
//
// The timer belongs to the thread that called Init and ticks only from that thread's message
// loop. Each tick disables the timer while it runs and enables it again at its end, so the
// next tick comes one interval after the end of this one; a tick that caught an error leaves
// it disabled for good.
//
// The device object may be destroyed on any thread, also from a handler inside a tick. The
// platform timer therefore refers to a control block, not to the object: stopping it empties
// the block, so a late tick does nothing, and waits for a tick under way on another thread.
#include <exception>
#include <mutex>
#include <thread>

#include "Codes.h"
#include "DeviceOps.h"

namespace VexoLib {

namespace {
constexpr std::int32_t kNoProgrammingRun = -1;
}  // namespace

class UpdateTimerHandle : public std::enable_shared_from_this<UpdateTimerHandle> {
 public:
  explicit UpdateTimerHandle(State& d) : d_(&d) {}

  void Start() {
    std::lock_guard lock(mutex_);
    Enable();
  }

  // After this, no tick touches the device object.
  void Stop() {
    std::shared_ptr<platform::Event> idle;
    {
      std::lock_guard lock(mutex_);
      d_ = nullptr;
      Disable();
      if (ticking_ && tickThread_ != std::this_thread::get_id()) {
        idle = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
        idleEvent_ = idle;
      }
    }
    if (idle) idle->Wait(platform::kForever);
  }

 private:
  void Enable() {
    if (d_ == nullptr || timer_ != 0) return;
    std::weak_ptr<UpdateTimerHandle> self = weak_from_this();
    timer_ = platform::SetThreadTimer(codes::kTickIntervalMs, [self] {
      if (auto handle = self.lock()) handle->Tick();
    });
  }

  void Disable() {
    if (timer_ != 0) platform::KillThreadTimer(timer_);
    timer_ = 0;
  }

  void Tick() {
    State* d = nullptr;
    {
      std::lock_guard lock(mutex_);
      Disable();  // UpdateTimer_Stop
      if (d_ == nullptr) return;
      d = d_;
      ticking_ = true;
      tickThread_ = std::this_thread::get_id();
    }
    const bool clean = Run(*d);
    std::lock_guard lock(mutex_);
    ticking_ = false;
    if (idleEvent_) {
      idleEvent_->Set();
      idleEvent_.reset();
    }
    if (clean) Enable();  // UpdateTimer_Start; nothing when stopped meanwhile
  }

  // A handler may have destroyed the device object; nothing of it is touched after that.
  [[nodiscard]] bool Stopped() {
    std::lock_guard lock(mutex_);
    return d_ == nullptr;
  }

  // UpdateTimer_Tick; false when it caught an error.
  bool Run(State& d) {
    try {
      if (d.AttachedState == 1) {
        if (!d.is_device_attached) {
          d.is_device_attached = true;
          d.read_request_available = false;
          if (d.RunMode == 0) {
            // 1, not the run mode: the next tick finds them different and announces again.
            d.running_mode = 1;
            DeviceAccess::RaiseDeviceStatusChanged(d, kStatusAttached);
            if (Stopped()) return true;
          }
        } else if (const std::int32_t mode = d.RunMode; mode != d.running_mode) {
          d.running_mode = mode;
          DeviceAccess::RaiseDeviceStatusChanged(
              d, mode == 0 ? kStatusAttached : kStatusAttachedOtherMode);
          if (Stopped()) return true;
        }
        if (d.read_request_available) {
          d.read_request_available = false;
          // The event carries its own copy: a later read does not change what was announced.
          DeviceAccess::RaiseMessageReceived(d, MessageReceivedEventArgs(*d.rd_buffer));
          if (Stopped()) return true;
        }
      }
      if (d.AttachedState == 0 && d.is_device_attached) {
        d.is_device_attached = false;
        DeviceAccess::RaiseDeviceStatusChanged(d, kStatusDetached);
        if (Stopped()) return true;
      }
      if (!AnnouncePhases(d)) return true;
      AnnounceRunState(d, d.programmingPackets, lastPackets_, kNotificationSourceProgrammingPackets);
      if (Stopped()) return true;
      AnnounceProgress(d);
      if (Stopped()) return true;
      AnnounceRunEnd(d);
      return true;
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    } catch (...) {
      ShowErrorMessage("Unknown error in the update timer.");
    }
    return false;
  }

  // OnNewNotification: each phase a programming run has reached since the last tick, in order:
  // one that lasted less than a tick (an erase the unit answers at once) is announced too. The
  // phases of a run only move on, so a lower one is a new run's. False once stopped.
  bool AnnouncePhases(State& d) {
    const std::int32_t now = d.programmingPhase;
    if (now == lastPhase_) return true;
    std::int32_t from = (lastPhase_ == kNoProgrammingRun || now < lastPhase_) ? kPhaseUpdateRequest
                                                                              : lastPhase_ + 1;
    lastPhase_ = now;
    for (; now != kNoProgrammingRun && from <= now; ++from) {
      DeviceAccess::RaiseNewNotification(d, kNotificationSourceProgrammingPhase, from);
      if (Stopped()) return false;
    }
    return true;
  }

  // OnNewNotification: the packets a programming run has had answered, once per change while
  // it runs.
  void AnnounceRunState(State& d, std::int32_t now, std::int32_t& last, std::int32_t source) {
    if (now == last) return;
    last = now;
    if (now != kNoProgrammingRun) DeviceAccess::RaiseNewNotification(d, source, now);
  }

  // OnNewNotification: the per-cent of packet positions a programming run has walked, once
  // per change, so that a windowed host can show its progress.
  void AnnounceProgress(State& d) {
    const std::int32_t progress = d.programmingProgress;
    if (progress == lastProgress_) return;
    lastProgress_ = progress;
    if (progress != kNoProgrammingRun) {
      DeviceAccess::RaiseNewNotification(d, kNotificationSourceProgramming, progress);
    }
  }

  // OnNewNotification: the end of a run started without blocking, once, with the run's own
  // outcome: the members may have been settled already when the tick comes.
  void AnnounceRunEnd(State& d) {
    auto run = d.lastNonBlockingRun.Get();
    if (!run || run == announcedRun_) return;
    std::int32_t ending = 0;
    if (const auto outcome = run->Outcome()) {
      // Told once the run has said its last line and has only its return left, so that the
      // host that hears it may start the next run at once.
      if (!run->HasFinished()) return;
      ending = *outcome;
    } else if (run->Abandoned()) {
      ending = kProgrammingAbandoned;
    } else {
      return;  // under way
    }
    // Held, not only compared: a later run's record can never take its address.
    announcedRun_ = std::move(run);
    DeviceAccess::RaiseNewNotification(d, kNotificationSourceProgrammingEnded, ending);
  }

  std::mutex mutex_;
  State* d_;  // null once stopped
  platform::TimerId timer_ = 0;
  bool ticking_ = false;
  std::thread::id tickThread_;
  std::shared_ptr<platform::Event> idleEvent_;  // while Stop waits for a tick to end
  std::int32_t lastProgress_ = kNoProgrammingRun;  // the tick's own
  std::int32_t lastPhase_ = kNoProgrammingRun;     // the tick's own
  std::int32_t lastPackets_ = kNoProgrammingRun;   // the tick's own
  std::shared_ptr<VexoLib::Run> announcedRun_;            // the tick's own
};

void StartUpdateTimer(State& d) {
  // A new Init replaces the timer of the earlier one: two timers would raise every event twice.
  StopUpdateTimer(d);
  d.UpdateTimer = std::make_shared<UpdateTimerHandle>(d);
  d.UpdateTimer->Start();
}

void StopUpdateTimer(State& d) {
  if (d.UpdateTimer) d.UpdateTimer->Stop();
  d.UpdateTimer.reset();
}

}  // namespace VexoLib
