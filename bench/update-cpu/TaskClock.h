// A second way to count CPU time, beside getrusage and wait4: the kernel's task clock of this
// process and every thread and child it starts from now on (a child's count joins when it
// ends). On this project's virtual machines the two ways have differed by a fifth for one and
// the same run, so the benchmark shows both.
#pragma once

namespace UpdateCpu {

class TaskClock {
 public:
  TaskClock();
  ~TaskClock();
  TaskClock(const TaskClock&) = delete;
  TaskClock& operator=(const TaskClock&) = delete;

  // False when the system gives no such counter (perf_event_paranoid, a container).
  [[nodiscard]] bool Available() const { return fd_ >= 0; }
  // Seconds counted so far; 0 without the counter.
  [[nodiscard]] double Seconds() const;

 private:
  int fd_ = -1;
};

}  // namespace UpdateCpu
