"""One vexo command inside tools/with-emulated-device, with its exit code, its document and
what the emulated bridge recorded; the files the cases flash."""
import json
import os
import pty
import select
import signal
import subprocess
import time

from linux_e2e import Failure, as_at_a_terminal, check, read_frames  # noqa: F401

TARGET_QUERY, TILO_FRAME, PROGRAM_PACKET = 0xCC, 0x34, 0x0A


def record(kind, address, data):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper()


def write_file(path, lines):
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))
    return path


def few_packets_file(path):
    """Three packets' worth inside the region (its first bytes, the middle, its last ones),
    a record below it and one above it."""
    return write_file(path, [
        record(0, 0x0000, range(8)),                   # below: byte address 0
        record(0, 0x4000, range(0x10, 0x20)),
        record(0, 0x9000, range(0x40, 0x48)),
        record(4, 0, [0x00, 0x02]),
        record(0, 0x7FF0, range(0x80, 0x90)),          # up to byte address 0x27FFF
        record(4, 0, [0x00, 0x03]),
        record(0, 0x0000, range(4)),                   # above: byte address 0x30000
        ":00000001FF"])


class Run:
    """One command inside tools/with-emulated-device, its output apart from its errors."""

    def __init__(self, args, work, name, options, command, timeout=120):
        self.frames_path = os.path.join(work, name + ".frames")
        self.flash_path = os.path.join(work, name + ".flash")
        self.debug_path = os.path.join(work, name + ".debug")
        self.command = [args.tool, "--node-binary", args.node_binary, "--frames-out", self.frames_path,
                        "--flash-out", self.flash_path, "--debug-log", self.debug_path] + options + [
                        "--"] + command
        self.env = dict(os.environ)
        if args.lib_dir:
            self.env["LD_LIBRARY_PATH"] = args.lib_dir
        self.timeout = timeout

    def run(self):
        done = subprocess.run(self.command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=self.timeout, text=True, preexec_fn=as_at_a_terminal)
        self.exit_code, self.out, self.err = done.returncode, done.stdout, done.stderr
        return self

    def on_terminal(self, answer):
        """Through a pseudo-terminal, answering the confirmation with `answer`."""
        pid, fd = pty.fork()
        if pid == 0:
            try:
                as_at_a_terminal()
                os.execvpe(self.command[0], self.command, self.env)
            finally:
                os._exit(127)
        output, answered = b"", False
        deadline = time.monotonic() + self.timeout
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([fd], [], [], 1)
                if not ready:
                    continue
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    data = b""
                if not data:
                    break
                output += data
                if not answered and b"[y/N] " in output:
                    os.write(fd, answer.encode())
                    answered = True
            else:
                os.kill(pid, signal.SIGKILL)
                raise Failure("no end within %d s" % self.timeout)
        finally:
            _, status = os.waitpid(pid, 0)
            os.close(fd)
        self.exit_code = os.waitstatus_to_exitcode(status)
        self.out, self.err = output.decode(errors="replace"), ""
        return self

    def json(self):
        try:
            return json.loads(self.out)
        except ValueError:
            raise Failure("not one JSON document:\n%s\n%s" % (self.out, self.err))

    def frames(self):
        return read_frames(self.frames_path) if os.path.exists(self.frames_path) else []

    def tilo_frames(self):
        return [f for f in self.frames() if f[1][1] == TILO_FRAME]

    def queries(self):
        return [f for f in self.frames() if f[1][1] == TARGET_QUERY]

    def flash(self):
        return open(self.flash_path, "rb").read()

    def debug_lines(self):
        return open(self.debug_path).read().splitlines() if os.path.exists(self.debug_path) else []


def expect_code(run, code):
    check(run.exit_code == code, "exit code %d, not %d\n%s\n%s" % (run.exit_code, code, run.out, run.err))


def packets_of(run):
    return [f for f in run.tilo_frames() if f[1][6] == PROGRAM_PACKET]


def program_pid(parent, name):
    """The process called `name` whose parent is `parent`, while it runs."""
    for entry in os.listdir("/proc"):
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        comm, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        if comm == name and int(rest[1]) == parent:
            return int(entry)
    return None


def flash_of(run, bridge):
    """The flash of bridge `bridge` (from 1) after the run."""
    return open(run.flash_path + ("" if bridge == 1 else ".%d" % bridge), "rb").read()


def wait_for_log(path, count, deadline):
    while not os.path.exists(path) or len(open(path).read().splitlines()) < count:
        check(time.monotonic() < deadline, "the log never reached %d lines" % count)
        time.sleep(0.2)
