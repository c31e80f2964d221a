"""The Win32 TILO_ZE_updater.exe as a person meets it, for window_e2e.py: each window in a Wine
session of tools/with-emulated-device --wine that shows its windows on an X server of its own
(Xvfb, --wine-display) in a Wine desktop, so that a screenshot shows the window as Windows draws
it, title bar included; read and driven by window messages through window_driver.exe (its
commands: driver/WindowDriver.cpp), which starts the program inside the session.
"""
import fcntl
import json
import os
import select
import signal
import subprocess
import time

from gtk_window import _Display
from linux_e2e import Failure, as_at_a_terminal, check

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
DESKTOP = "640x480"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def display_prefix(template):
    """A template prefix whose sessions draw with Wine's X11 driver, on one Wine desktop of the
    size of DESKTOP: made once, from the build's own kind of prefix (which draws nothing)."""
    ready = os.path.join(template, ".window-e2e-display")
    if os.path.exists(ready):
        return template
    os.makedirs(os.path.dirname(os.path.abspath(template)), exist_ok=True)
    with open(template + ".display-lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(ready):
            return template
        subprocess.run([os.path.join(REPO, "cmake", "toolchains", "wine-prefix.sh"), template], check=True)
        env = dict(os.environ, WINEPREFIX=template, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d")
        env.pop("DISPLAY", None)
        wine = ["setarch", os.uname().machine, "--addr-no-randomize", "wine", "reg", "add"]
        for key, name, value in ((r"HKCU\Software\Wine\Drivers", "Graphics", "x11"),
                                 (r"HKCU\Software\Wine\Explorer", "Desktop", "Default"),
                                 (r"HKCU\Software\Wine\Explorer\Desktops", "Default", DESKTOP)):
            subprocess.run(wine + [key, "/v", name, "/d", value, "/f"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=env, check=True)
        open(ready, "w").close()
    return template


class WineWindow:
    system = "windows"

    def __init__(self, args, work, name, tool_options):
        self.work = work
        self.frames_path = os.path.join(work, name + ".frames")
        self.flash_path = os.path.join(work, name + ".flash")
        self.log_path = os.path.join(work, name + ".log")
        self.display = _Display()
        command = [args.tool, "--node-binary", args.node_binary, "--wine", "--wine-prefix",
                   display_prefix(args.wine_prefix), "--wine-display", self.display.name,
                   "--frames-out", self.frames_path, "--flash-out", self.flash_path,
                   "--debug-log", os.path.join(work, name + ".debug"), *tool_options, "--",
                   args.driver, windows_path(args.program)]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log,
                                        start_new_session=True, preexec_fn=as_at_a_terminal)
        self.pending = b""
        self.exit_code = None
        self.ready = False

    # ---- the driver ----
    def _line(self, seconds):
        deadline = time.monotonic() + seconds
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            check(left > 0, "the driver said nothing in %d s\n%s" % (seconds, self.output()))
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                data = os.read(self.process.stdout.fileno(), 65536)
                check(data, "the driver ended:\n" + self.output())
                self.pending += data
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode(errors="replace").strip()

    def _ask(self, command, seconds=30):
        if not self.ready:
            # The session starts, then Wine presents the bridge, then the program's window shows.
            answer = self._line(120)
            check(answer == "ready", "the driver: %r\n%s" % (answer, self.output()))
            self.ready = True
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()
        answer = self._line(seconds)
        check(not answer.startswith("error"), "%s: %s\n%s" % (command, answer, self.output()))
        return answer

    # ---- reading and acting ----
    def view(self):
        document = json.loads(self._ask("view"))
        view = dict(document["parts"])
        view["percent"] = document["percent"]
        view["enabled"] = document["enabled"]
        return view

    def click(self):
        self._ask("click")

    def close(self):
        self._ask("close")

    def shot(self, path):
        """The window as it is on the screen: the X server's root, cut to the window."""
        x, y, width, height = (int(n) for n in self._ask("rect").split())
        env = dict(os.environ, DISPLAY=self.display.name)
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                        path], env=env, check=True)

    # ---- the end ----
    def finish(self, timeout):
        answer = self._ask("wait", timeout)
        check(answer.startswith("exit "), "the program did not end: %r" % answer)
        self.exit_code = int(answer.split()[1])
        self.process.stdin.close()
        try:
            self.process.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the session did not end after the program:\n" + self.output())
        return self.exit_code

    def dispose(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            if not stream.closed:
                stream.close()
        self.log.close()
        self.display.close()

    def output(self):
        self.log.flush()
        return open(self.log_path, errors="replace").read()[-1500:]
