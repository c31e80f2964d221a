#!/usr/bin/env python3
"""The installed TILO_ZE_update, unmodified, against the emulated Vexo bridge as a device node.

Each case runs the program through a pseudo-terminal inside tools/with-emulated-device, presses
1, 9 and a final key as a user would, and checks the console dialogue; the full update also
checks the frames the bridge received, their real pauses, the unit's flash and the programming
run's debugger lines, and a second one is sent Ctrl-Z, Ctrl-C, SIGTERM and SIGHUP on its way.
Each full update takes about 47 s of real time.
"""
import argparse
import os
import pty
import select
import signal
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REGION_START, REGION_SIZE, BYTES_PER_ADDRESS, PACKET_ADDRESSES = 0x2000, 0x12000, 2, 26


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def converse(command, steps, timeout, env, events=()):
    """Runs `command` on a pseudo-terminal; each step waits for a text, then presses a key.
    Each event (text, seconds, action) calls action(pid, fd) that long after the text has
    appeared. Returns the whole output and the exit code."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execvpe(command[0], command, env)
        finally:
            os._exit(127)
    output, searched, step = b"", 0, 0
    pending = list(events)
    due = []  # (time, action) of the events whose text has appeared
    deadline = time.monotonic() + timeout
    try:
        while True:
            now = time.monotonic()
            for at, action in [d for d in due if d[0] <= now]:
                due.remove((at, action))
                action(pid, fd)
            left = deadline - now
            if left <= 0:
                raise Failure("no end within %d s; last output:\n%s" % (timeout, output[-600:].decode(errors="replace")))
            wait = min([left] + [at - now for at, _ in due])
            ready, _, _ = select.select([fd], [], [], max(wait, 0))
            if not ready:
                continue
            try:
                data = os.read(fd, 4096)
            except OSError:  # the terminal closes when the program has ended
                data = b""
            if not data:
                break
            output += data
            for event in [e for e in pending if e[0].encode() in output]:
                pending.remove(event)
                due.append((time.monotonic() + event[1], event[2]))
            while step < len(steps):
                wanted, key = steps[step]
                at = output.find(wanted.encode(), searched)
                if at < 0:
                    break
                searched = at + len(wanted)
                wait_for_key_read(fd, deadline)
                os.write(fd, key.encode())
                step += 1
    finally:
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
    return output.decode(errors="replace").replace("\r\n", "\n"), os.waitstatus_to_exitcode(status)


def wait_for_key_read(fd, deadline):
    """Waits until the program reads a key: its terminal has left canonical mode. A key typed
    earlier would be echoed by the terminal itself, which no person's later key press is."""
    while termios.tcgetattr(fd)[3] & termios.ICANON:
        if time.monotonic() > deadline:
            raise Failure("the program never waited for a key")
        time.sleep(0.01)


DIALOGUE = [("select: ", "1"), ("Press '9' to proceed", "9"), ("Press any key.", "x")]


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
    for line in open(path):
        ms, report = line.split()
        frames.append((int(ms), bytes.fromhex(report)))
    return frames


class Run:
    def __init__(self, args, work, name, options, events=()):
        self.frames_path = os.path.join(work, name + ".frames")
        self.flash_path = os.path.join(work, name + ".flash")
        self.debug_path = os.path.join(work, name + ".debug")
        command = [args.tool, "--node-binary", args.node_binary, "--frames-out", self.frames_path,
                   "--flash-out", self.flash_path, "--debug-log", self.debug_path] + options + [
                   "--", args.program]
        env = dict(os.environ)
        if args.lib_dir:
            env["LD_LIBRARY_PATH"] = args.lib_dir
        self.output, self.exit_code = converse(command, DIALOGUE, args.timeout, env, events)

    def frames(self):
        return read_frames(self.frames_path) if os.path.exists(self.frames_path) else []

    def debug_lines(self):
        return open(self.debug_path).read().splitlines() if os.path.exists(self.debug_path) else []

    def result_lines(self):
        results = ("UPDATE COMPLETED", "UPDATE ERROR", "DEVICE NOT FOUND")
        return [l for l in self.output.splitlines() if l.strip() in results or l.startswith("ERROR (")]


def program_pid(parent):
    """The program that the tool's shell runs as its command, while it runs."""
    for entry in os.listdir("/proc"):
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        name, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        if name == "TILO_ZE_update" and int(rest[1]) == parent:
            return int(entry)
    return None


def send(signal_number):
    """Sends the signal to the program alone; to the tool's shell or the emulated node it would
    be a different test. Nothing to do once the program has ended: the checks tell why."""
    def action(pid, fd):
        program = program_pid(pid)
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
    events = [(started, 3, send(signal.SIGTSTP)),               # in the pause after the request
              (started, 7, lambda pid, fd: os.write(fd, b"\x03")),  # Ctrl-C, the unit just erased
              (started, 20, send(signal.SIGTERM)),              # some 200 packets written
              (started, 30, send(signal.SIGHUP))]
    run = Run(args, work, "interrupted", [], events)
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


def full_update(args, work):
    run = Run(args, work, "full", [])
    check(run.exit_code == 0, "exit code %d" % run.exit_code)
    check(run.result_lines() == ["UPDATE COMPLETED"], "result lines %r\n%s" % (run.result_lines(), run.output))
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
    check(flash == expected_image(args.image), "the unit's flash holds the image")

    lines = run.debug_lines()
    progress = [l for l in lines if l.startswith("0x")]
    check(lines[:2] == ["UPDATE STARTED", "ERASE COMPLETED"], "first debug lines %r" % lines[:2])
    check(len(progress) == 2836 and progress[0] == "0x2000" and progress[-1] == "0x13FEE",
          "2836 progress lines from 0x2000 to 0x13FEE")
    check(lines[-1] == "UPDATE COMPLETED", "last debug line %r" % lines[-1:])
    return "%.1f s of frames" % ((times[-1] - times[0]) / 1000)


def expect_not_found(args, work, name, options):
    run = Run(args, work, name, options)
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
    run = Run(args, work, "vanish", ["--vanish-after-frames", "1"])
    check(run.exit_code == 0, "exit code %d" % run.exit_code)
    check(run.result_lines() == ["UPDATE ERROR"], "result lines %r\n%s" % (run.result_lines(), run.output))
    lines = run.debug_lines()
    check("ERASE DEVICE READ ERROR" in lines and lines[-1] == "UPDATE FAILED", "debug lines %r" % lines)


def windowed_host_follows_replug(args, work):
    if not args.monitor:
        return "skipped: no --monitor"
    command = [args.tool, "--node-binary", args.node_binary, "--", os.path.join(HERE, "replug.sh"),
               args.monitor]
    env = dict(os.environ)
    if args.lib_dir:
        env["LD_LIBRARY_PATH"] = args.lib_dir
    output, code = converse(command, [], 60, env)
    lines = output.splitlines()
    check(code == 0, "exit code %d\n%s" % (code, output))
    check("Init: the bridge is attached." in lines, "attached at the start\n" + output)
    detached = [i for i, l in enumerate(lines) if l.startswith("status 0")]
    check(detached, "the removal is noticed\n" + output)
    check(any(l.startswith("status 1") for l in lines[detached[0]:]),
          "the arrival after it is noticed\n" + output)


CASES = [("no device", no_device), ("node that refuses to open", refused_open),
         ("device not in application mode", other_run_mode),
         ("device that vanishes during the run", vanishing_device),
         ("windowed host follows the bridge out and back in", windowed_host_follows_replug),
         ("full update beside other HID devices", full_update),
         ("update that signals do not interrupt", interrupted_update)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the installed TILO_ZE_update")
    parser.add_argument("--lib-dir", help="where the installed libVexoLib.so is, when not on the loader's path")
    parser.add_argument("--tool", required=True, help="tools/with-emulated-device")
    parser.add_argument("--node-binary", required=True, help="vexo-emulated-node")
    parser.add_argument("--image", required=True, help="updater/firmware/tilo_ze_test_image.hex")
    parser.add_argument("--monitor", help="the installed vexo_device_monitor, a windowed host")
    parser.add_argument("--quick", action="store_true", help="leave out the full updates")
    parser.add_argument("--timeout", type=int, default=150)
    args = parser.parse_args()

    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="vexo-e2e-") as work:
        for name, case in CASES:
            if args.quick and case in (full_update, interrupted_update):
                continue
            started = time.monotonic()
            try:
                note = case(args, work)
                passed += 1
                print("PASS  %s (%.1f s%s)" % (name, time.monotonic() - started, ", " + note if note else ""))
            except Failure as e:
                failed += 1
                print("FAIL  %s: %s" % (name, e))
            sys.stdout.flush()
    print("linux-e2e: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
