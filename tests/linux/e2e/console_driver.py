"""Drives a command as a person at its console would: a pseudo-terminal (or pipes), keys
pressed when a text appears, and events (signals, plug requests) at moments after a text."""
import os
import pty
import select
import signal
import subprocess
import termios
import threading
import time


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
