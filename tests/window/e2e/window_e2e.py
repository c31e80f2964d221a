#!/usr/bin/env python3
"""TILO_ZE_updater, the update in a window, as a person uses it, against the emulated Vexo bridge
(tools/with-emulated-device): on Linux the packaged GTK 4 program under Xvfb, read and driven
through the accessibility tree (gtk_window.py); on Windows the .exe of the unpacked ZIP under
Wine, read and driven by window messages through a small driver program (wine_window.py).

The cases are the same on both: a whole update to "completed" with the unit's flash equal to
the image, the bar's value read through the run rising to 100, a close refused during the run
with the time it still takes, and Close at the end; no bridge, then one plugged in, out and in
again; a unit that vanishes during the run; a bridge in another run mode. The whole update runs
beside the others. Each step's window is kept as a screenshot in --shots.
"""
import argparse
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "linux", "e2e"))
sys.path.insert(0, HERE)
from linux_e2e import Failure, check, expected_image, run_cases, send_plug_request  # noqa: E402

SAFETY = ("Please close all running programs and disable energy saving mode, screen saver and "
          "anti-virus softwares.")
READY = "The Vexo bridge is ready (firmware 1.0.0.0)."
CONNECT = "Connect the Vexo bridge."
UNPLUGGED = "The Vexo bridge was unplugged. Connect it again."
CAUTION = "Do not disconnect the unit."


def wait_for(window, wanted, seconds, what):
    """Reads the window until `wanted(view)` holds; returns that view and when it was read."""
    deadline = time.monotonic() + seconds
    view = None
    while time.monotonic() < deadline:
        view = window.view()
        if wanted(view):
            return view
        time.sleep(0.2)
    raise Failure("%s: not in %d s; the window shows %r\n%s" % (what, seconds, view, window.output()))


class Context:
    """The system under test and where its screenshots go."""

    def __init__(self, args, opener):
        self.args = args
        self.opener = opener
        self.shots = args.shots

    def open(self, work, name, tool_options):
        return self.opener(self.args, work, name, tool_options)

    def shot(self, window, step):
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            window.shot(os.path.join(self.shots, "%s-%s.png" % (window.system, step)))


def whole_update(ctx, work):
    """Ready, Update, the run with its bar, a close refused with the time it still takes, the
    result, Close; the unit's flash holds the image."""
    window = ctx.open(work, "whole", [])
    try:
        view = wait_for(window, lambda v: v["bridge"] == READY and v["enabled"], 60, "ready")
        check(view["button"] == "Update" and view["safety"] == SAFETY, "step 2: %r" % view)
        ctx.shot(window, "2-ready")
        window.click()
        started = time.monotonic()
        view = wait_for(window, lambda v: v["caution"] == CAUTION, 10, "the run under way")
        check(not view["enabled"] and view["safety"] is None, "during the run: %r" % view)

        percents, shot_taken, close_asked = [], False, None
        while True:
            view = window.view()
            if view["result"] is not None:
                break
            check(time.monotonic() - started < 120, "the run never ended: %r" % view)
            if view["percent"] is not None:
                percents.append(view["percent"])
            seconds = time.monotonic() - started
            if not shot_taken and seconds > 14:
                ctx.shot(window, "3-running")
                shot_taken = True
            if close_asked is None and seconds > 20:
                window.close()
                close_asked = time.monotonic() - started
                view = wait_for(window, lambda v: v["notice"] or v["result"], 10, "the refused close's notice")
                notice = view["notice"] or ""
                found = re.search(r"The update ends in about (\d+) s\.$", notice)
                check(found, "a refused close says how long it still takes: %r" % view)
                said_left = int(found.group(1))
                check(notice.startswith("The window cannot be closed while the unit is being programmed"), notice)
            time.sleep(0.5)

        ended = time.monotonic() - started
        check(close_asked is not None, "the run ended before the close was tried")
        # What the window says of the time is checked against the run it showed, however long a
        # busy machine made it: the time left that the refusal named, and the time it took.
        check(abs(said_left - (ended - close_asked)) <= 8,
              "%d s left, said %.0f s in, of a run that ended %.0f s in" % (said_left, close_asked, ended))
        check(percents == sorted(percents), "the bar never goes back: %r" % percents)
        middle = [p for p in percents if 10 < p < 90]
        check(len(set(middle)) >= 10, "the bar moves through the run: %r" % percents)
        check(view["percent"] == 100, "at the end the bar is full: %r" % view)
        took = re.fullmatch(r"The update completed in (\d+) s\.", view["result"] or "")
        check(took, "the result: %r" % view)
        check(abs(int(took.group(1)) - ended) <= 3, "took %s s, seen ending %.0f s in" % (took.group(1), ended))
        check(view["button"] == "Close" and view["enabled"], "Close at the end: %r" % view)
        check(view["caution"] is None and view["notice"] is None, "no caution once done: %r" % view)
        ctx.shot(window, "4-completed")
        window.click()
        check(window.finish(30) == 0, "Close ends the program with 0, not %r\n%s" % (window.exit_code, window.output()))
        check(open(window.flash_path, "rb").read() == expected_image(ctx.args.image),
              "the unit's flash holds the image")
        return "%d readings of the bar, close refused %.0f s in" % (len(percents), close_asked)
    finally:
        window.dispose()


def plugged_in_later(ctx, work):
    """No bridge; one plugged in, out and in again: ready, unplugged at once, ready again."""
    control = os.path.join(work, "plug.control")
    os.mkfifo(control)
    window = ctx.open(work, "later", ["--start-unplugged", "--plug-control", control])
    try:
        view = wait_for(window, lambda v: v["bridge"] == CONNECT, 60, "no bridge")
        check(view["button"] == "Update" and not view["enabled"], "no bridge, no update: %r" % view)
        ctx.shot(window, "1-connect")
        deadline = time.monotonic() + 30
        send_plug_request(control, "plug", deadline)
        wait_for(window, lambda v: v["bridge"] == READY and v["enabled"], 15, "ready once plugged in")
        send_plug_request(control, "unplug", deadline)
        # At once: the removal's device-change message, then the next tick.
        view = wait_for(window, lambda v: v["bridge"] == UNPLUGGED, 3, "the unplug shown at once")
        check(not view["enabled"], "unplugged, no update: %r" % view)
        send_plug_request(control, "plug", deadline)
        wait_for(window, lambda v: v["bridge"] == READY and v["enabled"], 15, "ready again")
        window.close()
        check(window.finish(20) == 0, "closed when nothing runs, with 0, not %r" % window.exit_code)
    finally:
        window.dispose()


def vanishing_unit(ctx, work):
    """The unit vanishes some 150 frames into the run: shown at once, then where and why it
    failed and what to do; no Update again without a bridge."""
    window = ctx.open(work, "vanish", ["--vanish-after-frames", "150"])
    try:
        wait_for(window, lambda v: v["bridge"] == READY and v["enabled"], 60, "ready")
        window.click()
        wait_for(window, lambda v: v["result"] is not None, 60, "the failure")
        # The run's end and the removal are two events: Wine's HID stack may tell of the removal
        # a moment after the run has failed on it.
        view = wait_for(window, lambda v: v["bridge"] == UNPLUGGED, 10, "the bridge shown gone")
        check(re.fullmatch(r"The update failed at packet 14\d of 725 \(unit address 0x[0-9A-F]{4}\): "
                           r"the bridge went away\.", view["result"]), "where and why: %r" % view["result"])
        check(view["next step"] == "The unit is erased or half-written and will not run until it is "
              "programmed: reconnect the bridge, then press Update again now.", "what to do: %r" % view)
        check(view["button"] == "Update again" and not view["enabled"], "no bridge, no update: %r" % view)
        window.close()
        check(window.finish(20) == 0, "exit code %r" % window.exit_code)
    finally:
        window.dispose()


def other_run_mode(ctx, work):
    window = ctx.open(work, "mode", ["--run-mode", "1"])
    try:
        view = wait_for(window, lambda v: v["bridge"] and "another mode" in v["bridge"], 60, "another run mode")
        check(view["bridge"] == "The Vexo bridge runs in another mode (run mode 1), in which it cannot update "
              "the unit. Unplug it and plug it back in.", "in words: %r" % view)
        check(not view["enabled"], "no update: %r" % view)
        window.close()
        check(window.finish(20) == 0, "exit code %r" % window.exit_code)
    finally:
        window.dispose()


CASES = [("no bridge, then plugged in, out and in again", plugged_in_later),
         ("a bridge in another run mode", other_run_mode),
         ("a unit that vanishes during the run", vanishing_unit)]
BESIDE = [("a whole update, a close refused on its way", whole_update)]


def under_debians_python():
    """The accessibility bindings (python3-pyatspi) are Debian's Python's: a driver started by
    another Python runs again under that one."""
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        system_python = "/usr/bin/python3"
        if os.path.exists(system_python) and os.path.realpath(sys.executable) != os.path.realpath(system_python):
            os.execv(system_python, [system_python] + sys.argv)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--system", choices=("linux", "wine"), required=True)
    parser.add_argument("--program", required=True, help="TILO_ZE_updater, or TILO_ZE_updater.exe")
    parser.add_argument("--lib-dir", help="where libVexoLib.so is, when not on the loader's path")
    parser.add_argument("--driver", help="window_driver.exe (Wine)")
    parser.add_argument("--wine-prefix", help="a template prefix for sessions that show their windows, made on "
                        "first use (Wine)")
    parser.add_argument("--tool", required=True, help="tools/with-emulated-device")
    parser.add_argument("--node-binary", required=True, help="vexo-emulated-node")
    parser.add_argument("--image", required=True, help="updater/firmware/tilo_ze_test_image.hex")
    parser.add_argument("--shots", help="folder for the screenshots of the four steps")
    parser.add_argument("--only", help="only the cases whose name contains this")
    args = parser.parse_args()

    if args.system == "linux":
        under_debians_python()
        import gtk_window
        missing = gtk_window.requirements()
        if missing:
            print("window-e2e: missing %s" % ", ".join(missing), file=sys.stderr)
            return 2
        desktop = gtk_window.Desktop()

        def opener(a, work, name, options):
            return gtk_window.GtkWindow(desktop, a, work, name, options)
    else:
        if not (args.driver and args.wine_prefix):
            parser.error("--system wine needs --driver and --wine-prefix")
        import wine_window
        desktop = None

        def opener(a, work, name, options):
            return wine_window.WineWindow(a, work, name, options)

    cases, beside = CASES, BESIDE
    if args.only:
        cases = [c for c in cases if args.only in c[0]]
        beside = [c for c in beside if args.only in c[0]]
    ctx = Context(args, opener)
    bound = lambda found: [(name, lambda a, work, case=case: case(ctx, work)) for name, case in found]  # noqa: E731
    try:
        return run_cases(bound(cases), args, "window-e2e (%s)" % args.system, beside=bound(beside))
    finally:
        if desktop is not None:
            desktop.close()


if __name__ == "__main__":
    sys.exit(main())
