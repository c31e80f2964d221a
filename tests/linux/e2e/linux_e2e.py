#!/usr/bin/env python3
"""The installed TILO_ZE_update, unmodified, against the emulated Vexo bridge as a device node.

Each case runs the program through a pseudo-terminal inside tools/with-emulated-device, presses
1, 9 and a final key as a user would, and checks the console dialogue; the full update also
checks the frames the bridge received, their real pauses, the unit's flash and the programming
run's debugger lines. Two more whole updates run beside it: one is sent Ctrl-Z, Ctrl-C, SIGTERM
and SIGHUP on its way, the other is stopped for 10 s while a second copy of the program tries
the same bridge. Each whole update takes about 47 s of real time.

The console driver is console_driver.py, a run inside the tool and its checks tool_runs.py; the
Windows build's end-to-end run (tests/windows/e2e/wine_e2e.py) and the other drivers import those
pieces through this module.
"""
import argparse
import os
import shutil
import signal
import sys
import tempfile
import threading
import time

# The pieces other drivers (vexo_e2e, the Wine and window drivers) import from here.
from console_driver import (  # noqa: F401
    Console, DIALOGUE, Failure, RESULTS, as_at_a_terminal, check, converse, start_events)
from tool_runs import (  # noqa: F401
    BYTES_PER_ADDRESS, PACKET_ADDRESSES, REGION_SIZE, REGION_START, Run, check_full_update,
    expected_image, follow_replug, program_env, program_pid, read_frames, send, send_plug_request,
    wait_for_frames)

HERE = os.path.dirname(os.path.abspath(__file__))


def full_update(args, work):
    return check_full_update(Run(args, work, "full", [], env=program_env(args)), args.image)


def expect_not_found(args, work, name, options):
    run = Run(args, work, name, options, env=program_env(args))
    check(run.exit_code == 0, "exit code %d" % run.exit_code)
    check(run.result_lines() == ["DEVICE NOT FOUND"], "result lines %r\n%s" % (run.result_lines(), run.output))
    return run


def no_device(args, work):
    expect_not_found(args, work, "none", ["--no-vexo"])


def refused_open(args, work):
    run = expect_not_found(args, work, "refused", ["--refuse-open"])
    check(run.frames() == [], "nothing was written to a node that did not open")


def other_run_mode(args, work):
    run = expect_not_found(args, work, "bootmode", ["--run-mode", "1"])
    check(len(run.frames()) == 1, "only the target-information query")


def vanishing_device(args, work):
    run = Run(args, work, "vanish", ["--vanish-after-frames", "1"], env=program_env(args))
    check(run.exit_code == 0, "exit code %d" % run.exit_code)
    check(run.result_lines() == ["UPDATE ERROR"], "result lines %r\n%s" % (run.result_lines(), run.output))
    lines = run.debug_lines()
    check("ERASE DEVICE READ ERROR" in lines and lines[-1] == "UPDATE FAILED", "debug lines %r" % lines)


def interrupted_update(args, work):
    """Ctrl-Z, Ctrl-C, SIGTERM and SIGHUP during one update: the run goes on to the end, the
    program tells once why it does not stop, and then ends by the first termination signal: the
    one the user asked first and was answered, after which the later ones change nothing. The
    held stop is moot once the program ends (and the tool's shell leads an orphaned process
    group, where the kernel would discard a stop anyway); the section's unit tests pin a stop
    that takes effect."""
    started = "UPDATE IN PROGRESS..."
    events = [(started, 3, send(signal.SIGTSTP)),                  # in the pause after the request
              (started, 7, lambda console: console.send("\x03")),  # Ctrl-C, the unit just erased
              (started, 20, send(signal.SIGTERM)),                 # some 200 packets written
              (started, 30, send(signal.SIGHUP))]
    # It ends after its result line: no "Press any key." to answer.
    run = Run(args, work, "interrupted", [], env=program_env(args), events=events,
              steps=DIALOGUE[:2])
    run.output = run.output.replace("^C", "")  # the terminal's echo of the Ctrl-C, mid-line
    check(run.result_lines() == ["UPDATE COMPLETED"], "result lines %r\n%s" % (run.result_lines(), run.output))
    notices = [l for l in run.output.splitlines() if "cannot be interrupted" in l]
    check(len(notices) == 1, "one notice, not %r" % notices)
    seconds = int(notices[0].split("about ")[1].split()[0])
    check(40 <= seconds <= 47, "about 45 s left at the first request: %r" % notices[0])
    check(run.output.index(notices[0]) < run.output.index("UPDATE COMPLETED"), "the notice comes at once")
    check("Press any key." not in run.output, "the program ends after the update")
    # The Ctrl-C reached the tool's shell as well, and a shell whose command was ended by SIGINT
    # ends itself by SIGINT; a program ended by SIGTERM would have left it to exit with 143.
    check(run.exit_code == -signal.SIGINT, "ended by SIGINT, not by %d" % run.exit_code)
    packets = [f for f in run.frames()[1:] if f[1][6] == 0x0A]
    check(len(packets) == 725, "725 packets, not %d" % len(packets))
    flash = open(run.flash_path, "rb").read()
    check(flash == expected_image(args.image), "the unit's flash holds the image")


SECOND_UPDATE = os.path.join(HERE, "second_update.sh")
TWO_UPDATES = os.path.join(HERE, "two_updates.sh")
JOB_CONTROL = os.path.join(HERE, "job_control.sh")


def check_tilo_frames_only(run):
    """Every report after Init's query is a frame for the unit: nothing else reached the bridge
    (a line meant for standard error, say)."""
    frames = run.frames()
    check(frames and frames[0][1][1] == 0xCC, "the first report asks for the target information")
    strays = [f[1][:16] for f in frames[1:] if f[1][0] != 0 or f[1][1] != 0x34]
    check(not strays, "reports that are no Tilo frames reached the bridge: %r" % strays[:3])


def closed_standard_error(args, work):
    """Started with standard error closed on a machine without /dev/log, and sent SIGTERM some
    200 packets in: the notice it writes then goes nowhere (not into the bridge, whose node would
    otherwise have taken descriptor 2), the run completes and the program ends by the signal."""
    started = "UPDATE IN PROGRESS..."
    run = Run(args, work, "closed-stderr", ["--no-syslog"], env=program_env(args),
              events=[(started, 20, send(signal.SIGTERM))], steps=DIALOGUE[:2],
              program=["/bin/sh", "-c", 'exec "$0" 2>&-', args.program])
    check(run.result_lines() == ["UPDATE COMPLETED"], "result lines %r\n%s" % (run.result_lines(), run.output))
    check_tilo_frames_only(run)
    packets = [f for f in run.frames()[1:] if f[1][6] == 0x0A]
    check(len(packets) == 725, "725 packets, not %d" % len(packets))
    check(open(run.flash_path, "rb").read() == expected_image(args.image), "the unit's flash holds the image")
    check(run.exit_code == 128 + signal.SIGTERM, "ended by SIGTERM once the update was told, not %d" % run.exit_code)


def two_programs_at_once(args, work):
    """Two copies of the program started together (the bridge answers Init's queries once both
    have come, so both pass Init before either run begins): one updates the unit; the other's
    run finds the bridge taken, sends nothing, and says why beside its UPDATE ERROR."""
    second = os.path.join(work, "second")

    def start_second(console):
        with open(second + ".keys", "w") as keys:
            keys.write("19x")

    run = Run(args, work, "two", ["--hold-queries", "2"], env=program_env(args),
              events=[("Press '9' to proceed", 0, start_second)], program=[TWO_UPDATES, args.program, second])
    first = (run.output, run.output)
    other = (open(second + ".stdout").read(), open(second + ".stderr").read())
    results = [[l for l in out.splitlines() if l.strip() in RESULTS] for out, _ in (first, other)]
    check(sorted(map(tuple, results)) == [("UPDATE COMPLETED",), ("UPDATE ERROR",)],
          "one completes, one fails: %r; debug lines %r; second program %r"
          % (results, [l for l in run.debug_lines() if not l.startswith("0x")], other))
    loser = first if results[0] == ["UPDATE ERROR"] else other
    check("the bridge is in use by another program" in loser[1], "the loser says why: %r" % loser[1])
    frames = run.frames()
    queries = [f for f in frames if f[1][1] == 0xCC]
    check(len(queries) == 2 and len(frames) == 2 + 728,
          "%d frames: the two queries and the winner's 728 frames alone" % len(frames))
    check(open(run.flash_path, "rb").read() == expected_image(args.image), "the unit's flash holds the image")
    check(open(second + ".status").read().strip() == "0", "the second program's exit code")
    return "the %s program won" % ("first" if loser is other else "second")


def stop_taken_back(args, work):
    """Ctrl-Z during the run, then a continue before the run ends (the user took the stop back):
    the program is not stopped after its result line, and goes on to its last key. It runs as a
    job of a shell with job control, where a stop would take effect."""
    started = "UPDATE IN PROGRESS..."

    def to_program(signal_number):
        def action(console):
            shell = program_pid(console.pid, "job_control.sh")
            program = program_pid(shell, "TILO_ZE_update") if shell is not None else None
            if program is not None:
                os.kill(program, signal_number)
        return action

    run = Run(args, work, "continued", [], env=program_env(args),
              events=[(started, 3, to_program(signal.SIGTSTP)), (started, 6, to_program(signal.SIGCONT))],
              program=[JOB_CONTROL, args.program])
    check(run.result_lines() == ["UPDATE COMPLETED"], "result lines %r\n%s" % (run.result_lines(), run.output))
    check("the command stopped" not in run.output, "a stop taken back was applied:\n" + run.output[-400:])
    check(run.exit_code == 0, "exit code %d" % run.exit_code)
    notices = [l for l in run.output.splitlines() if "cannot be interrupted" in l]
    check(len(notices) == 1, "the stop request was answered: %r" % notices)


def stopped_and_contended_update(args, work):
    """One update, stopped for 10 s (SIGSTOP, then SIGCONT) with an answer on its way, while a
    second copy of the program, started 8 s into it, tries the same bridge: the first one
    completes as if nothing had happened; the second finds the bridge held, says so beside its
    DEVICE NOT FOUND, and sends it nothing."""
    second = os.path.join(work, "second")
    started = "UPDATE IN PROGRESS..."
    stopped = []

    def stop(console):
        program = program_pid(console.pid)
        if program is not None:
            os.kill(program, signal.SIGSTOP)
            stopped.append(program)

    def resume(console):
        for program in stopped:
            os.kill(program, signal.SIGCONT)

    events = [(started, 20, stop), (started, 30, resume)]
    run = Run(args, work, "contended", [], env=program_env(args), events=events,
              program=[SECOND_UPDATE, args.program, second, "8"])
    check(stopped, "the program was never stopped")
    check(run.result_lines() == ["UPDATE COMPLETED"], "result lines %r, last debug lines %r"
          % (run.result_lines(), run.debug_lines()[-4:]))
    frames = run.frames()
    check(len(frames) == 1 + 728, "%d frames: the first program's query and its 728 frames alone" % len(frames))
    flash = open(run.flash_path, "rb").read()
    check(flash == expected_image(args.image), "the unit's flash holds the image")
    times = [f[0] for f in frames[1:]]
    check(max(b - a for a, b in zip(times, times[1:])) >= 9000, "the stop shows in the frames")
    out = open(second + ".stdout").read()
    err = open(second + ".stderr").read()
    check("DEVICE NOT FOUND" in out and "UPDATE IN PROGRESS" not in out, "the second program: %r" % out)
    check("the bridge is in use by another program" in err, "the second program says why: %r" % err)
    check(open(second + ".status").read().strip() == "0", "the second program's exit code")


def windowed_host_follows_replug(args, work):
    if not args.monitor:
        return "skipped: no --monitor"
    follow_replug(args, work, args.monitor, env=program_env(args))
    return None


def glib_host_follows_replug(args, work):
    """The same monitor on GLib's main loop, which wakes only when the library's descriptor
    says a device change or a tick is due."""
    if not args.glib_monitor:
        return "skipped: no --glib-monitor"
    follow_replug(args, work, args.glib_monitor, env=program_env(args))
    return None


TRACES = os.path.join(HERE, "..", "..", "traces")
REPLAYED = [("vanish.jsonl", "UPDATE ERROR"), ("wrong-echo.jsonl", "UPDATE ERROR"),
            ("silent.jsonl", "DEVICE NOT FOUND"), ("other-run-mode.jsonl", "DEVICE NOT FOUND")]


def check_replay(run, result):
    check(run.result_lines() == [result], "result lines %r\n%s" % (run.result_lines(), run.output))
    check("with-emulated-device: replay: every recorded write was made, as recorded" in run.output,
          "the program wrote as the trace's did:\n" + run.output[-400:])
    check(run.exit_code == 0, "exit code %d" % run.exit_code)


def traces_replayed(args, work):
    """The traces of tests/traces, recorded from this program against the emulated unit, replayed
    as the bridge: each ends as it ended, with exactly the recorded writes."""
    for name, result in REPLAYED:
        check_replay(Run(args, work, "replay-" + name, ["--replay", os.path.join(TRACES, name)],
                         env=program_env(args)), result)


def whole_update_replayed(args, work):
    check_replay(Run(args, work, "replay-whole", ["--replay", os.path.join(TRACES, "whole-update.jsonl")],
                     env=program_env(args)), "UPDATE COMPLETED")


CASES = [("no device", no_device), ("node that refuses to open", refused_open),
         ("recorded traces replayed: a vanishing unit, a wrong echo, a silent bridge, another run mode",
          traces_replayed),
         ("device not in application mode", other_run_mode),
         ("device that vanishes during the run", vanishing_device),
         ("windowed host follows the bridge out and back in", windowed_host_follows_replug),
         ("host on GLib's main loop follows the bridge out and back in", glib_host_follows_replug),
         ("full update beside other HID devices", full_update)]
# Whole updates of their own, run beside the cases above.
BESIDE = [("update that signals do not interrupt", interrupted_update),
          ("update stopped for 10 s while a second program tries the bridge",
           stopped_and_contended_update),
          ("update with standard error closed, no /dev/log, and SIGTERM on its way", closed_standard_error),
          ("two programs started together: one updates, the other says the bridge is in use",
           two_programs_at_once),
          ("update whose Ctrl-Z is taken back by a continue", stop_taken_back),
          ("the recorded whole update replayed", whole_update_replayed)]


def run_cases(cases, args, prefix, beside=(), then=()):
    """Runs each case, prints PASS or FAIL with its time; the exit code of the whole. The cases
    in `beside` run at the same time as `cases`, each on a thread of its own (a whole update
    mostly waits in real time); those in `then` run after all of them."""
    results = []
    work = tempfile.mkdtemp(prefix="vexo-e2e-")

    def run(name, case):
        folder = tempfile.mkdtemp(dir=work)
        started = time.monotonic()
        try:
            note = case(args, folder)
            result = "PASS  %s (%.1f s%s)" % (name, time.monotonic() - started, ", " + note if note else "")
        except Failure as e:
            result = "FAIL  %s: %s" % (name, e)
        results.append(result)
        print(result)
        sys.stdout.flush()

    try:
        threads = [threading.Thread(target=run, args=c) for c in beside]
        for thread in threads:
            thread.start()
        for c in cases:
            run(*c)
        for thread in threads:
            thread.join()
        for c in then:
            run(*c)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    failed = sum(1 for r in results if r.startswith("FAIL"))
    print("%s: %d passed, %d failed" % (prefix, len(results) - failed, failed))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the installed TILO_ZE_update")
    parser.add_argument("--lib-dir", help="where the installed libVexoLib.so is, when not on the loader's path")
    parser.add_argument("--tool", required=True, help="tools/with-emulated-device")
    parser.add_argument("--node-binary", required=True, help="vexo-emulated-node")
    parser.add_argument("--image", required=True, help="updater/firmware/tilo_ze_test_image.hex")
    parser.add_argument("--monitor", help="the installed vexo_device_monitor, a windowed host")
    parser.add_argument("--glib-monitor", help="the installed vexo_glib_monitor, the same on GLib's main loop")
    parser.add_argument("--quick", action="store_true", help="leave out the whole updates")
    parser.add_argument("--only", help="only the cases whose name contains this")
    parser.add_argument("--timeout", type=int, default=150)
    args = parser.parse_args()
    cases = [c for c in CASES if not (args.quick and c[1] is full_update)]
    beside = [] if args.quick else BESIDE
    if args.only:
        cases = [c for c in cases if args.only in c[0]]
        beside = [c for c in beside if args.only in c[0]]
    return run_cases(cases, args, "linux-e2e", beside=beside)


if __name__ == "__main__":
    sys.exit(main())
