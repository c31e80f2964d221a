#!/usr/bin/env python3
"""The installed TILO_ZE_update, unmodified, against the emulated Vexo bridge as a device node.

Each case runs the program through a pseudo-terminal inside tools/with-emulated-device, presses
1, 9 and a final key as a user would, and checks the console dialogue; the full update also
checks the frames the bridge received, their real pauses, the unit's flash and the programming
run's debugger lines. Two more whole updates run beside it: one is sent Ctrl-Z, Ctrl-C, SIGTERM
and SIGHUP on its way, the other is stopped for 10 s while a second copy of the program tries
the same bridge. Each whole update takes about 47 s of real time.

The Windows build's end-to-end run (tests/windows/e2e/wine_e2e.py) drives its program with the
pieces defined here.
"""
import argparse
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))

REGION_START, REGION_SIZE, BYTES_PER_ADDRESS, PACKET_ADDRESSES = 0x2000, 0x12000, 2, 26


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def as_at_a_terminal():
    """A command starts as a person's shell starts it, with Ctrl-C and Ctrl-\\ acting: a driver
    that was itself started in the background of a script has them ignored, and a child would
    inherit that (the programs leave an ignored signal ignored, as nohup wants)."""
    for number in (signal.SIGINT, signal.SIGQUIT):
        signal.signal(number, signal.SIG_DFL)


class Console:
    """`command` with its console on a pseudo-terminal, as a person at a terminal has it, or on
    two pipes (terminal=False), where a program reads one byte per key press. Output is kept
    with the moment each part of it arrived."""

    def __init__(self, command, env, terminal=True, stderr=None):
        self.terminal = terminal
        if terminal:
            self.pid, self.fd = pty.fork()
            if self.pid == 0:
                try:
                    as_at_a_terminal()
                    os.execvpe(command[0], command, env)
                finally:
                    os._exit(127)
            self.read_fd = self.write_fd = self.fd
        else:
            # A session of its own, so that a stop reaches everything the command started.
            self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=stderr,
                                            start_new_session=True, preexec_fn=as_at_a_terminal)
            self.pid = self.process.pid
            self.read_fd, self.write_fd = self.process.stdout.fileno(), self.process.stdin.fileno()
        self.output = b""
        self.arrivals = []  # (end offset in output, monotonic time)
        self.searched = 0
        self.closed = False
        self.exit_code = None
        self.reaped = False

    def _read(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure("no end in time; last output:\n%s" % self.text()[-600:])
        ready, _, _ = select.select([self.read_fd], [], [], left)
        if not ready:
            return
        try:
            data = os.read(self.read_fd, 4096)
        except OSError:  # the terminal closes when the program has ended
            data = b""
        if not data:
            self.closed = True
            return
        self.output += data
        self.arrivals.append((len(self.output), time.monotonic()))

    def wait_for(self, wanted, deadline):
        """Reads until `wanted` appears after the last text waited for; returns when it arrived."""
        while True:
            at = self.output.find(wanted.encode(), self.searched)
            if at >= 0:
                self.searched = at + len(wanted)
                return next(t for end, t in self.arrivals if end >= self.searched)
            if self.closed:
                raise Failure("%r never came; output:\n%s" % (wanted, self.text()[-600:]))
            self._read(deadline)

    def arrival(self, text):
        """When the first `text` of the output arrived (monotonic seconds)."""
        at = self.output.find(text.encode())
        check(at >= 0, "%r never came" % text)
        return next(t for end, t in self.arrivals if end >= at + len(text))

    def press(self, key, deadline):
        """One key press. On a terminal, once the program reads a key: its terminal has left
        canonical mode. A key typed earlier would be echoed by the terminal itself, which no
        person's later key press is."""
        if self.terminal:
            while termios.tcgetattr(self.fd)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    raise Failure("the program never waited for a key")
                time.sleep(0.01)
        self.send(key)
        return time.monotonic()

    def send(self, text):
        os.write(self.write_fd, text.encode())

    def finish(self, deadline):
        """Reads to the end and returns the whole output; a command still running at the
        deadline is stopped, first gently (its clean-up runs), and the run fails."""
        try:
            while not self.closed:
                self._read(deadline)
        except Failure:
            self._stop()
            raise
        finally:
            self._wait()
        return self.text()

    def abandon(self):
        """Stops the command after a failed step and collects what it wrote."""
        self._stop()
        try:
            self.finish(time.monotonic() + 10)
        except Failure:
            pass

    def _stop(self):
        for sig, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:
                return
            end = time.monotonic() + grace
            while time.monotonic() < end and self._poll() is None:
                time.sleep(0.1)
            if self.exit_code is not None:
                return

    def _poll(self):
        if self.exit_code is None:
            if self.terminal:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid != 0:
                    self.exit_code = os.waitstatus_to_exitcode(status)
            else:
                self.exit_code = self.process.poll()
        return self.exit_code

    def _wait(self):
        if self.reaped:
            return self.exit_code
        self.reaped = True
        if self.terminal:
            if self.exit_code is None:
                _, status = os.waitpid(self.pid, 0)
                self.exit_code = os.waitstatus_to_exitcode(status)
            os.close(self.fd)
        else:
            self.process.stdin.close()
            self.exit_code = self.process.wait()
            self.process.stdout.close()
        return self.exit_code

    def text(self):
        return self.output.decode(errors="replace").replace("\r\n", "\n")


def start_events(console, events):
    """Each event (text, seconds, action) calls action(console) that long after the text has
    first appeared in the console's output, on a thread of its own."""
    def follow(text, seconds, action):
        while text.encode() not in console.output:
            if console.closed:
                return
            time.sleep(0.05)
        time.sleep(seconds)
        if not console.closed:
            action(console)
    threads = [threading.Thread(target=follow, args=e, daemon=True) for e in events]
    for thread in threads:
        thread.start()
    return threads


def converse(command, steps, timeout, env, terminal=True, stderr=None, events=()):
    """Runs `command`; each step waits for a text, then presses a key; `events` as in
    start_events. Returns the Console after the end, with the moment each key was pressed in
    `pressed`."""
    console = Console(command, env, terminal, stderr)
    deadline = time.monotonic() + timeout
    console.pressed = []
    followers = start_events(console, events)
    try:
        for wanted, key in steps:
            console.wait_for(wanted, deadline)
            console.pressed.append(console.press(key, deadline))
    except Failure:
        console.abandon()
        raise
    console.finish(deadline)
    for thread in followers:
        thread.join()
    return console


DIALOGUE = [("select: ", "1"), ("Press '9' to proceed", "9"), ("Press any key.", "x")]
RESULTS = ("UPDATE COMPLETED", "UPDATE ERROR", "DEVICE NOT FOUND")


def expected_image(hex_path):
    """The memory image the program loads: 0xFF everywhere, the records inside the region."""
    begin = REGION_START * BYTES_PER_ADDRESS
    end = (REGION_START + REGION_SIZE) * BYTES_PER_ADDRESS
    image = bytearray(b"\xff" * (end - begin))
    upper = 0
    for line in open(hex_path):
        line = line.strip()
        if not line:
            continue
        record = bytes.fromhex(line[1:])
        count, address, kind, data = record[0], record[1] << 8 | record[2], record[3], record[4:-1]
        if kind == 1:
            break
        if kind == 4:
            upper = int.from_bytes(data, "big")
        elif kind == 0:
            a = (upper * 0x10000 + address) & 0xFFFFFFFF
            if begin <= a < end:
                n = min(count, end - a)
                image[a - begin:a - begin + n] = data[:n]
    return bytes(image)


def read_frames(path):
    frames = []
    if os.path.exists(path):
        for line in open(path):
            ms, report = line.split()
            frames.append((int(ms), bytes.fromhex(report)))
    return frames


class Run:
    """One run of the program in the tool, with its records: `tool_options` go to the tool
    (faults, --wine), `terminal` says how the console is attached."""

    def __init__(self, args, work, name, options, tool_options=(), terminal=True, env=None,
                 events=(), program=None, steps=DIALOGUE):
        self.frames_path = os.path.join(work, name + ".frames")
        self.flash_path = os.path.join(work, name + ".flash")
        self.debug_path = os.path.join(work, name + ".debug")
        command = [args.tool, "--node-binary", args.node_binary, "--frames-out", self.frames_path,
                   "--flash-out", self.flash_path, "--debug-log", self.debug_path,
                   *tool_options, *options, "--", *(program or [args.program])]
        self.console = converse(command, steps, args.timeout, env or os.environ, terminal,
                                events=events)
        self.output, self.exit_code = self.console.text(), self.console.exit_code

    def frames(self):
        return read_frames(self.frames_path)

    def debug_lines(self):
        return open(self.debug_path).read().splitlines() if os.path.exists(self.debug_path) else []

    def result_lines(self):
        return [l for l in self.output.splitlines() if l.strip() in RESULTS or l.startswith("ERROR (")]


def program_env(args):
    env = dict(os.environ)
    if getattr(args, "lib_dir", None):
        env["LD_LIBRARY_PATH"] = args.lib_dir
    return env


def check_full_update(run, image_path):
    """A whole update as the unit and the user see it: the dialogue, the frames and their real
    pauses, the flash and the debugger lines. Returns the length of the run's frames."""
    check(run.exit_code == 0, "exit code %d" % run.exit_code)
    check(run.result_lines() == ["UPDATE COMPLETED"], "result lines %r, last debug lines %r, %d frames"
          % (run.result_lines(), run.debug_lines()[-4:], len(run.frames())))
    check("TILO ZE update (version 1.1, 20/03/2017)" in run.output, "no menu")
    check("select: 1" in run.output, "the menu key is echoed")
    warning_end = run.output.rindex("-" * 65)
    check("9" not in run.output[warning_end:run.output.index("UPDATE IN PROGRESS...")],
          "the confirming key is not echoed")
    check(run.output.index("UPDATE COMPLETED") < run.output.index("Press any key."), "order of the last lines")

    frames = run.frames()
    check(frames and frames[0][1][1] == 0xCC, "the first report asks for the target information")
    tilo = frames[1:]
    codes = [f[1][6] for f in tilo]
    check(all(f[1][0] == 0 and f[1][1] == 0x34 for f in tilo), "every later report is a Tilo frame")
    check(codes[0] == 0x59 and codes[1] == 0x01 and codes[-1] == 0x5A, "request, erase ... complete")
    packets = tilo[2:-1]
    check(all(f[1][6] == 0x0A for f in packets), "only program packets in between")
    addresses = [int.from_bytes(f[1][7:11], "little") for f in packets]
    check(len(packets) == 725, "725 packets, not %d" % len(packets))
    check(addresses == [REGION_START + PACKET_ADDRESSES * i for i in range(725)],
          "packets from 0x2000 up in steps of 26")
    check(addresses[-1] == 0x6988, "the last packet at 0x6988")

    # The real pauses: 5 s after the request and after the erase, 50 ms after every packet.
    # Lower bounds only; a loaded machine can only make a run longer.
    times = [f[0] for f in tilo]
    check(times[1] - times[0] >= 4990, "pause after the request: %d ms" % (times[1] - times[0]))
    check(times[2] - times[1] >= 4990, "pause after the erase: %d ms" % (times[2] - times[1]))
    gaps = [b - a for a, b in zip(times[2:], times[3:])]
    check(min(gaps) >= 49, "pause after a packet: %d ms" % min(gaps))
    check(times[-1] - times[0] >= 46000, "whole run %d ms" % (times[-1] - times[0]))

    flash = open(run.flash_path, "rb").read()
    check(flash == expected_image(image_path), "the unit's flash holds the image")

    lines = run.debug_lines()
    progress = [l for l in lines if l.startswith("0x")]
    check(lines[:2] == ["UPDATE STARTED", "ERASE COMPLETED"], "first debug lines %r" % lines[:2])
    check(len(progress) == 2836 and progress[0] == "0x2000" and progress[-1] == "0x13FEE",
          "2836 progress lines from 0x2000 to 0x13FEE")
    check(lines[-1] == "UPDATE COMPLETED", "last debug line %r" % lines[-1:])
    return "%.1f s of frames" % ((times[-1] - times[0]) / 1000)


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


def wait_for_frames(path, count, deadline, what):
    while len(read_frames(path)) < count:
        check(time.monotonic() < deadline, "%s: %d frames, not %d" % (what, len(read_frames(path)), count))
        time.sleep(0.1)


def send_plug_request(control, request, deadline):
    """Writes one request to the tool's plug control, once the tool reads it."""
    while True:
        try:
            fd = os.open(control, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:  # no reader yet: the tool is still setting up
            check(time.monotonic() < deadline, "the tool never read its plug control")
            time.sleep(0.1)
    try:
        os.write(fd, (request + "\n").encode())
    finally:
        os.close(fd)


def follow_replug(args, work, monitor, tool_options=(), terminal=True, env=None, settle=1.5):
    """A windowed host (the device monitor) follows the bridge as it is unplugged and plugged
    back in. Its requests to the bridge mark its progress: after Init's target query and the
    request it sends once attached (two frames) the bridge goes; `settle` seconds later it
    comes back, and after the two frames of the host's second look at it the host is ended
    with Enter. Its lines then must show it attached, detached, attached again."""
    frames = os.path.join(work, "replug.frames")
    control = os.path.join(work, "replug.control")
    os.mkfifo(control)
    command = [args.tool, "--node-binary", args.node_binary, "--frames-out", frames,
               "--plug-control", control, *tool_options, "--", monitor]
    console = Console(command, env or os.environ, terminal)
    deadline = time.monotonic() + 90
    try:
        wait_for_frames(frames, 2, deadline, "the host's start")
        send_plug_request(control, "unplug", deadline)
        time.sleep(settle)
        send_plug_request(control, "plug", deadline)
        wait_for_frames(frames, 4, deadline, "the host's look at the bridge plugged back in")
        time.sleep(settle)
        console.send("\n")
    except Failure:
        console.abandon()
        raise
    output = console.finish(deadline)
    lines = output.splitlines()
    check(console.exit_code == 0, "exit code %d\n%s" % (console.exit_code, output))
    check("Init: the bridge is attached." in lines, "attached at the start\n" + output)
    detached = [i for i, l in enumerate(lines) if l.startswith("status 0")]
    check(detached, "the removal is noticed\n" + output)
    check(any(l.startswith("status 1") for l in lines[detached[0]:]),
          "the arrival after it is noticed\n" + output)


def program_pid(parent, wanted="TILO_ZE_update"):
    """The program that the tool's shell runs as its command, while it runs (or another process
    of that name whose parent is `parent`)."""
    for entry in os.listdir("/proc"):
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        name, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        if name == wanted and int(rest[1]) == parent:
            return int(entry)
    return None


def send(signal_number):
    """Sends the signal to the program alone; to the tool's shell or the emulated node it would
    be a different test. Nothing to do once the program has ended: the checks tell why."""
    def action(console):
        program = program_pid(console.pid)
        if program is not None:
            os.kill(program, signal_number)
    return action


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
