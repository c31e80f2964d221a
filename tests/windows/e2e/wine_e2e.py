#!/usr/bin/env python3
"""The Windows build's TILO_ZE_update.exe, from its unpacked ZIP, against the emulated Vexo
bridge under Wine, through Wine's own HID stack (winebus over the hidraw node, hidclass,
SetupAPI).

Each case runs the program in tools/with-emulated-device --wine. The keys go through a pipe,
one byte per key press, which is how the program reads its keys when standard input is no
console; a Unix terminal would put Wine's console renderer between the program and the
dialogue. The case list: a whole update (dialogue, frames, flash, debugger lines), a unit that
vanishes mid-run, no bridge, a bridge in another run mode, a bridge that never answers,
recorded traces replayed, and the example windowed host following the bridge out and back in;
vexo.exe telling two bridges apart by their serial and flashing both at once.

Under --wine the emulated node answers 1 ms after each write, as a full-speed device answers at
its interrupt endpoint's next poll. Answered inside the write, Wine 8's HID class driver now and
then lost an answer: dlls/hidclass.sys/device.c's pdo_read looks at the handle's report queue and
queues the read in two separate critical sections, while the device thread adds the report and
looks for a pending read under another lock, so a report that lands between the two stays in the
queue with the read waiting for one that never comes (PROGRAM DEVICE READ TIMEOUT).

The tool starts each program only once Wine presents the bridge: with several Wine sessions
started at once, a program now and then looked before Wine's HID bus had it (DEVICE NOT FOUND,
nothing written). tests/windows/e2e/wine_soak.py runs many whole updates at once, by hand.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "linux", "e2e"))
from linux_e2e import (TRACES, Run, check, check_full_update, expected_image, follow_replug,  # noqa: E402
                       run_cases)

# Seconds from the key that starts a run to its result line.
QUERY_WAIT = 10.0          # Init's wait for the target-information answer
# The 5 s pause after the update request, then the erase fails at once: short of the 8 s
# answer wait that a unit still taken for present would get.
VANISHED_AT_MOST = 10.0


def run(args, work, name, options):
    return Run(args, work, name, options, tool_options=["--wine", "--wine-prefix", args.wine_prefix],
               terminal=False)


def result_after_confirming(run_):
    """Seconds from the confirming key to the result line."""
    return run_.console.arrival(run_.result_lines()[0]) - run_.console.pressed[1]


def expect_result(run_, result):
    check(run_.exit_code == 0, "exit code %d\n%s" % (run_.exit_code, run_.output))
    check(run_.result_lines() == [result], "result lines %r\n%s" % (run_.result_lines(), run_.output))


def full_update(args, work):
    return check_full_update(run(args, work, "full", []), args.image)


def vanishing_unit(args, work):
    r = run(args, work, "vanish", ["--vanish-after-frames", "1"])
    expect_result(r, "UPDATE ERROR")
    seconds = result_after_confirming(r)
    check(seconds <= VANISHED_AT_MOST, "UPDATE ERROR after %.1f s" % seconds)
    lines = r.debug_lines()
    check(lines[:1] == ["UPDATE STARTED"] and lines[-1:] == ["UPDATE FAILED"], "debug lines %r" % lines)
    return "UPDATE ERROR %.1f s after the key" % seconds


def no_bridge(args, work):
    r = run(args, work, "none", ["--no-vexo"])
    expect_result(r, "DEVICE NOT FOUND")
    check(r.frames() == [], "no bridge, no frames")


def other_run_mode(args, work):
    r = run(args, work, "bootmode", ["--run-mode", "1"])
    expect_result(r, "DEVICE NOT FOUND")
    check(len(r.frames()) == 1, "only the target-information query")


def silent_bridge(args, work):
    # A transfer handle opened for blocking transfers would wait here for good.
    r = run(args, work, "silent", ["--silent"])
    expect_result(r, "DEVICE NOT FOUND")
    check(len(r.frames()) == 1, "only the target-information query")
    seconds = result_after_confirming(r)
    check(QUERY_WAIT - 0.5 <= seconds <= QUERY_WAIT + 10, "DEVICE NOT FOUND after %.1f s" % seconds)
    return "DEVICE NOT FOUND %.1f s after the key" % seconds


def windowed_host_follows_replug(args, work):
    if not args.monitor:
        return "skipped: no --monitor"
    # The host's lines reach a pipe only when it ends, so the pauses give Wine's device-change
    # broadcast its time rather than waiting for a line.
    follow_replug(args, work, args.monitor, ["--wine", "--wine-prefix", args.wine_prefix],
                  terminal=False, settle=3)
    return None


def traces_replayed(args, work):
    """Traces recorded from the Linux program, replayed as the bridge under Wine: the Windows
    program writes the same reports and ends the same way."""
    for name, result in [("wrong-echo.jsonl", "UPDATE ERROR"), ("other-run-mode.jsonl", "DEVICE NOT FOUND")]:
        r = run(args, work, "replay-" + name, ["--replay", os.path.join(TRACES, name)])
        # Through pipes the tool's verdict goes to this script's standard error, not into the
        # output; its exit status tells it: 3 when the program wrote otherwise.
        check(r.exit_code == 0, "exit code %d: the program did not write as the trace's did" % r.exit_code)
        check(r.result_lines() == [result], "result lines %r\n%s" % (r.result_lines(), r.output))


def few_packets_file(path):
    """Two packets' worth inside the region, then the end."""
    def record(kind, address, data):
        body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
        return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper()
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in (record(0, 0x4000, range(16)), record(0, 0x9000, range(8)),
                                                     ":00000001FF")))
    return path


def vexo_document(args, work, name, options, command):
    """vexo.exe COMMAND --json in the tool under Wine; its exit code and document."""
    r = Run(args, work, name, options, tool_options=["--wine", "--wine-prefix", args.wine_prefix],
            terminal=False, program=[args.vexo] + command + ["--json"], steps=[])
    try:
        doc = json.loads(r.output)
    except ValueError:
        doc = None
    check(isinstance(doc, dict), "not one JSON document: %r" % r.output[-400:])
    return r, doc


def vexo_bridges_by_serial_and_all_at_once(args, work):
    """Two bridges under Wine: each told apart by its serial (the HID serial string), one chosen
    by it, then both flashed at once, each unit's flash equal to the image."""
    if not args.vexo:
        return "skipped: no --vexo"
    options = ["--bridges", "2"]
    r, doc = vexo_document(args, work, "wine-serial", options, ["info", "--serial", "VX0002"])
    check(r.exit_code == 0 and doc["bridge"]["serial"] == "VX0002", "info by serial: %r" % doc)
    hex_path = few_packets_file(os.path.join(work, "units.hex"))
    r, doc = vexo_document(args, work, "wine-all", options, ["flash", "--all", "--yes", "Z:" + hex_path.replace("/", "\\")])
    check(r.exit_code == 0, "flash --all: exit code %d, %r" % (r.exit_code, doc))
    check([u["serial"] for u in doc["units"]] == ["VX0001", "VX0002"] and
          all(u["outcome"] == "completed" for u in doc["units"]), "units %r" % doc["units"])
    image = expected_image(hex_path)
    check(open(r.flash_path, "rb").read() == image and open(r.flash_path + ".2", "rb").read() == image,
          "each unit's flash holds the image")
    return None


CASES = [("no bridge", no_bridge), ("bridge in another run mode", other_run_mode),
         ("bridge that never answers", silent_bridge),
         ("unit that vanishes during the run", vanishing_unit),
         ("recorded traces replayed: a wrong echo, another run mode", traces_replayed),
         ("windowed host follows the bridge out and back in", windowed_host_follows_replug),
         ("vexo.exe: bridges by serial, and two flashed at once", vexo_bridges_by_serial_and_all_at_once),
         ("full update through Wine's HID stack", full_update)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="TILO_ZE_update.exe of the unpacked ZIP")
    parser.add_argument("--monitor", help="vexo_device_monitor.exe of the unpacked ZIP")
    parser.add_argument("--vexo", help="vexo.exe of the unpacked ZIP")
    parser.add_argument("--tool", required=True, help="tools/with-emulated-device")
    parser.add_argument("--node-binary", required=True, help="vexo-emulated-node")
    parser.add_argument("--wine-prefix", required=True, help="the template prefix the tool keeps")
    parser.add_argument("--image", required=True, help="updater/firmware/tilo_ze_test_image.hex")
    parser.add_argument("--only", action="append", choices=[f.__name__ for _, f in CASES],
                        help="run this case only (may be given more than once)")
    parser.add_argument("--timeout", type=int, default=150)
    args = parser.parse_args()
    cases = [c for c in CASES if not args.only or c[1].__name__ in args.only]
    # The whole update runs beside the short console cases, the windowed host after them. The
    # answers the update once lost beside the host were the HID class driver's race (see the
    # top), not the host's arrivals; the host runs last so that its pauses meet a quiet machine.
    full = [c for c in cases if c[1] is full_update]
    host = [c for c in cases if c[1] is windowed_host_follows_replug]
    quick = [c for c in cases if c not in full and c not in host]
    return run_cases(quick, args, "wine-e2e", beside=full, then=host)


if __name__ == "__main__":
    sys.exit(main())
