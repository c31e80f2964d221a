"""The GTK 4 TILO_ZE_updater as a person meets it, for window_e2e.py: each window on an X server
of its own (Xvfb) with a session bus of its own, run by tools/with-emulated-device; read and
driven through the accessibility tree (AT-SPI), where each part of the window carries its name
as its description; the bar's value is the progress bar's own. Screenshots are the X server's.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from linux_e2e import Failure, as_at_a_terminal, check, program_pid

PROGRAM = "TILO_ZE_updater"
PARTS = ("heading", "test image", "bridge", "safety", "progress", "phase", "time left", "caution",
         "notice", "result", "next step", "button")


def _pyatspi():
    """pyatspi, which Debian's python3-pyatspi gives Debian's own Python."""
    import pyatspi  # noqa: E402 (not at the top: the driver re-runs itself under /usr/bin/python3 first)
    return pyatspi


def _read_line(fd):
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


class Desktop:
    """What every window shares: one accessibility bus, which every program's toolkit finds
    through AT_SPI_BUS_ADDRESS, and the session bus that launched it. The accessibility library
    is not made for threads: one reader at a time."""

    def __init__(self):
        self.lock = threading.Lock()
        # The accessibility bus's socket goes under the runtime folder: one of its own, so that
        # a second driver on the machine has a bus of its own too.
        self.runtime = tempfile.mkdtemp(prefix="window-e2e-runtime-")
        os.chmod(self.runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = self.runtime
        self.bus = _SessionBus()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        address = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                  "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                                 check=True, capture_output=True, text=True).stdout.strip()
        # ('unix:path=/tmp/dbus-...,guid=...',)
        self.a11y_address = address[2:address.rindex("'")]
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        self.pyatspi = _pyatspi()

    def close(self):
        self.bus.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class _SessionBus:
    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write],
                                        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.address = _read_line(read)
        check(self.address, "dbus-daemon gave no address")

    def close(self):
        self.process.terminate()
        self.process.wait()


class _Display:
    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp"], pass_fds=(write,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = _read_line(read)
        check(number, "Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class GtkWindow:
    """One run of the program in the emulated bridge's tool, with `tool_options` for the tool."""

    system = "linux"

    def __init__(self, desktop, args, work, name, tool_options):
        self.desktop = desktop
        self.work = work
        self.frames_path = os.path.join(work, name + ".frames")
        self.flash_path = os.path.join(work, name + ".flash")
        self.log_path = os.path.join(work, name + ".log")
        self.display = _Display()
        self.bus = _SessionBus()
        env = dict(os.environ)
        env.update(DISPLAY=self.display.name, DBUS_SESSION_BUS_ADDRESS=self.bus.address,
                   AT_SPI_BUS_ADDRESS=desktop.a11y_address, GDK_BACKEND="x11",
                   # No GL on the virtual X server; the same pixels every run.
                   GSK_RENDERER="cairo")
        if args.lib_dir:
            env["LD_LIBRARY_PATH"] = args.lib_dir
        command = [args.tool, "--node-binary", args.node_binary, "--frames-out", self.frames_path,
                   "--flash-out", self.flash_path, "--debug-log", os.path.join(work, name + ".debug"),
                   *tool_options, "--", args.program]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True,
                                        preexec_fn=as_at_a_terminal)
        self.app = None
        self.exit_code = None

    # ---- reading ----
    def _application(self, deadline):
        pyatspi = self.desktop.pyatspi
        while self.app is None:
            pid = program_pid(self.process.pid, PROGRAM)
            if pid is not None:
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    app = desktop.getChildAtIndex(i)
                    try:
                        if app is not None and app.get_process_id() == pid:
                            self.app = app
                    except Exception:  # an application that went meanwhile
                        continue
            if self.app is None:
                check(self.process.poll() is None, "the program ended at once:\n" + self.output())
                check(time.monotonic() < deadline, "the program's window never appeared:\n" + self.output())
                time.sleep(0.1)
        return self.app

    def _nodes(self):
        found = []

        def walk(node):
            if node is None:
                return
            found.append(node)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i))
        walk(self._application(time.monotonic() + 30))
        return found

    def view(self):
        """{part: text, or None when hidden}, with "percent" (the bar's value, 0 to 100, None when
        hidden) and "enabled" (the button)."""
        with self.desktop.lock:
            return self._view()

    def _view(self):
        pyatspi = self.desktop.pyatspi
        view = {part: None for part in PARTS}
        view["percent"] = None
        view["enabled"] = False
        for node in self._nodes():
            part = node.description
            if part not in PARTS:
                continue
            states = node.getState()
            if not states.contains(pyatspi.STATE_VISIBLE):
                continue
            if part == "progress":
                value = node.queryValue()
                view["percent"] = round(100 * value.currentValue / (value.maximumValue or 1))
                view[part] = ""
            else:
                view[part] = node.name
            if part == "button":
                view["enabled"] = states.contains(pyatspi.STATE_SENSITIVE)
        return view

    # ---- acting ----
    def _find(self, predicate, what):
        for node in self._nodes():
            if predicate(node):
                return node
        raise Failure("no %s in the window" % what)

    def click(self):
        """The one button, as the accessibility tree clicks it."""
        with self.desktop.lock:
            button = self._find(lambda n: n.description == "button", "button")
            button.queryAction().doAction(0)

    def close(self):
        """The close button of the window's title bar."""
        with self.desktop.lock:
            role = self.desktop.pyatspi.ROLE_PUSH_BUTTON
            close = self._find(lambda n: n.getRole() == role and n.name == "Close" and n.description != "button",
                               "close button in the title bar")
            close.queryAction().doAction(0)

    def press_key(self, key):
        """A key pressed on the keyboard (XTEST), with the pointer over the window."""
        env = dict(os.environ, DISPLAY=self.display.name)
        subprocess.run(["xdotool", "mousemove", "--sync", "20", "60", "key", key], env=env, check=True)

    def shot(self, path):
        """The window as it is on the screen: the X server's root, cut to the window."""
        env = dict(os.environ, DISPLAY=self.display.name)
        raw = path + ".raw.png"
        subprocess.run(["import", "-window", "root", raw], env=env, check=True)
        subprocess.run(["convert", raw, "-trim", "+repage", path], check=True)
        os.remove(raw)

    # ---- the end ----
    def finish(self, timeout):
        try:
            self.exit_code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.stop()
            raise Failure("the program did not end:\n" + self.output())
        return self.exit_code

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.exit_code = self.process.returncode

    def dispose(self):
        self.stop()
        self.log.close()
        self.bus.close()
        self.display.close()

    def output(self):
        self.log.flush()
        return open(self.log_path, errors="replace").read()[-1500:]


def requirements():
    """What a GTK run needs beyond the Linux e2e's tools, missing ones named."""
    missing = [tool for tool in ("Xvfb", "dbus-daemon", "gdbus", "xdotool", "import", "convert")
               if shutil.which(tool) is None]
    try:
        _pyatspi()
    except ImportError:
        missing.append("pyatspi (python3-pyatspi)")
    return missing

