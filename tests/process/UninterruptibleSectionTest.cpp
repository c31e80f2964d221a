// Signals against an uninterruptible section. Each case runs in a child process of its own
// that reports its steps on standard output; the test reads them, the notices on standard error
// and how the child ended.
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "process/UninterruptibleSection.h"

namespace Process {
namespace {

using VexoLib::testing::RunInChild;

void Say(std::string_view text) { VexoLib::testing::SayInChild(text); }

UninterruptibleSection::Notice TestNotice() {
  return [] { return std::string("not now"); };
}

TEST(UninterruptibleSection, ADeferredSignalEndsTheProcessOnlyWhenTheSectionCloses) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const auto ending = RunInChild([signal] {
      {
        UninterruptibleSection section(TestNotice());
        kill(getpid(), signal);
        Say("work done;");
      }
      Say("after");
    });
    EXPECT_EQ(ending.signal, signal) << "signal " << signal;
    EXPECT_EQ(ending.out, "work done;") << "signal " << signal;
    EXPECT_EQ(ending.err, "not now\n") << "signal " << signal;
  }
}

TEST(UninterruptibleSection, TheFirstRequestOnAnyThreadWinsAndIsToldOnce) {
  const auto ending = RunInChild([] {
    {
      UninterruptibleSection section(TestNotice());
      // Delivered to another thread, as to one of the device library's.
      std::thread([] { raise(SIGTERM); }).join();
      kill(getpid(), SIGTSTP);
      kill(getpid(), SIGINT);
      Say("work done;");
    }
    Say("after");
  });
  EXPECT_EQ(ending.signal, SIGTERM);
  EXPECT_EQ(ending.stoppedBy, 0) << "the process ends; a held stop no longer matters";
  EXPECT_EQ(ending.out, "work done;");
  EXPECT_EQ(ending.err, "not now\n");
}

TEST(UninterruptibleSection, AHeldStopStopsTheProcessWhenTheSectionClosesAndItGoesOnWhenContinued) {
  const auto ending = RunInChild([] {
    {
      UninterruptibleSection section(TestNotice());
      kill(getpid(), SIGTSTP);
      Say("work done;");
    }
    Say("after");
  });
  EXPECT_EQ(ending.stoppedBy, SIGTSTP);
  EXPECT_EQ(ending.outAtStop, "work done;");
  EXPECT_EQ(ending.exitCode, 0);
  EXPECT_EQ(ending.out, "work done;after");
  EXPECT_EQ(ending.err, "not now\n");
}

TEST(UninterruptibleSection, OutsideASectionSignalsActAtOnce) {
  const auto before = RunInChild([] {
    kill(getpid(), SIGINT);
    Say("after");
  });
  EXPECT_EQ(before.signal, SIGINT);
  EXPECT_EQ(before.out, "");

  const auto after = RunInChild([] {
    { UninterruptibleSection section(TestNotice()); }
    kill(getpid(), SIGTERM);
    Say("after");
  });
  EXPECT_EQ(after.signal, SIGTERM);
  EXPECT_EQ(after.out, "");
  EXPECT_EQ(after.err, "") << "nothing to tell without a request";
}

TEST(UninterruptibleSection, AnIgnoredSignalStaysIgnored) {
  const auto ending = RunInChild([] {
    signal(SIGHUP, SIG_IGN);
    {
      UninterruptibleSection section(TestNotice());
      kill(getpid(), SIGHUP);
    }
    kill(getpid(), SIGHUP);
    Say("after");
  });
  EXPECT_EQ(ending.exitCode, 0);
  EXPECT_EQ(ending.out, "after");
  EXPECT_EQ(ending.err, "");
}

// The handler that was there before the section, such as the terminal's, which puts the terminal
// back before the signal ends the process.
extern "C" void EarlierHandler(int /*signal*/) {
  Say("earlier handler");
  _exit(3);
}

TEST(UninterruptibleSection, TheDispositionFromBeforeGetsTheDeferredSignal) {
  const auto ending = RunInChild([] {
    signal(SIGINT, EarlierHandler);
    {
      UninterruptibleSection section(TestNotice());
      kill(getpid(), SIGINT);
      Say("work done;");
    }
    Say("after");
  });
  EXPECT_EQ(ending.exitCode, 3);
  EXPECT_EQ(ending.out, "work done;earlier handler");
}

TEST(UninterruptibleSection, AContinueCancelsAHeldStop) {
  const auto ending = RunInChild([] {
    {
      UninterruptibleSection section(TestNotice());
      kill(getpid(), SIGTSTP);
      kill(getpid(), SIGCONT);
      Say("work done;");
    }
    Say("after");
  });
  EXPECT_EQ(ending.stoppedBy, 0) << "the stop was taken back before the section closed";
  EXPECT_EQ(ending.exitCode, 0);
  EXPECT_EQ(ending.out, "work done;after");
  EXPECT_EQ(ending.err, "not now\n") << "the stop request was answered when it came";
}

// A request that arrives as the section closes may enter the section's handler before the
// close puts the old disposition back, and look at what the section holds only after the close
// has taken it. That handler must find the section shut and pass its signal on, or the request
// would be lost. The moment is made here without a race: the section's own handler, as the
// process had it while the section was open, runs after the close, with its signals blocked
// as the kernel blocks them while a handler runs.
void ResumeHandlerAfterTheClose(const struct sigaction& handler, int signal) {
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &handler.sa_mask, &previous);
  if ((handler.sa_flags & SA_SIGINFO) != 0) {
    siginfo_t info{};
    info.si_signo = signal;
    handler.sa_sigaction(signal, &info, nullptr);
  } else {
    handler.sa_handler(signal);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);  // what it passed on is delivered here
}

TEST(UninterruptibleSection, ARequestWhoseHandlerRunsAsTheSectionClosesStillActs) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
    for (const bool byRelease : {false, true}) {
      SCOPED_TRACE(std::string(sigabbrev_np(signal)) + (byRelease ? ", Release" : ", close"));
      const auto ending = RunInChild([signal, byRelease] {
        struct sigaction during {};
        {
          UninterruptibleSection section(TestNotice());
          sigaction(signal, nullptr, &during);
          if (byRelease) {
            // Release, too, lets a request act from then on.
            section.Release();
            Say("released;");
            ResumeHandlerAfterTheClose(during, signal);
            Say("went on;");
          }
        }
        Say("closed;");
        if (!byRelease) ResumeHandlerAfterTheClose(during, signal);
        Say("went on");
      });
      const std::string before = byRelease ? "released;" : "closed;";
      if (signal == SIGTSTP) {
        EXPECT_EQ(ending.stoppedBy, SIGTSTP);
        EXPECT_EQ(ending.outAtStop, before);
        EXPECT_EQ(ending.exitCode, 0);
      } else {
        EXPECT_EQ(ending.signal, signal);
        EXPECT_EQ(ending.out, before);
      }
      EXPECT_EQ(ending.err, "") << "nothing was held, so nothing is told";
    }
  }
}

TEST(UninterruptibleSection, ReleaseTellsTheHeldRequestAndLetsLaterOnesActAtOnce) {
  const auto held = RunInChild([] {
    {
      UninterruptibleSection section(TestNotice());
      kill(getpid(), SIGTERM);
      kill(getpid(), SIGINT);
      const auto request = section.Release();
      Say(request.name + " " + std::to_string(request.exitStatus) + ";");
      Say(section.Release().name + ";");
    }
    Say("after");
  });
  EXPECT_EQ(held.signal, SIGTERM) << "what was held still ends the process at the close";
  EXPECT_EQ(held.out, "SIGTERM 143;SIGTERM;");

  const auto later = RunInChild([] {
    UninterruptibleSection section(TestNotice());
    const auto request = section.Release();
    Say(std::to_string(request.exitStatus) + "[" + request.name + "];");
    kill(getpid(), SIGINT);
    Say("not reached");
  });
  EXPECT_EQ(later.signal, SIGINT);
  EXPECT_EQ(later.out, "0[];");
  EXPECT_EQ(later.err, "");
}

}  // namespace
}  // namespace Process
