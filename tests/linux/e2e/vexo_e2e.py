#!/usr/bin/env python3
"""The installed vexo, unmodified, against the emulated Vexo bridge as a device node.

A table of cases, each one command run inside tools/with-emulated-device: its exit code, what it
wrote (its --json document parsed back), the frames the bridge received and the unit's flash.
The flash of the test image runs through a pseudo-terminal, where vexo asks for confirmation and
draws its progress bar; it takes about 47 s of real time, the flash of a generated file with
three packets about 10 s (the run's two mode pauses).
"""
import argparse
import json
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from linux_e2e import (Failure, as_at_a_terminal, check, expected_image, read_frames,  # noqa: E402
                       send_plug_request)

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


def list_beside_others_and_a_second_bridge(args, work):
    options = ["--second-bridge", "--run-mode 1 --version 2.3.4.5"]
    run = Run(args, work, "list", options, [args.vexo, "--json", "list"]).run()
    expect_code(run, 0)
    doc = run.json()
    check(doc["command"] == "list" and doc["result"] == "ok" and doc["exitCode"] == 0, "document %r" % doc)
    found = [(b["path"], b["hardwareId"], b["state"], b["firmwareVersion"], b["runMode"]) for b in doc["bridges"]]
    check(found == [("/dev/hidraw2", "HID\\VID_04D8&PID_F1C5&REV_0100", "attached", "1.0.0.0", 0),
                    ("/dev/hidraw4", "HID\\VID_04D8&PID_F1C5&REV_0100", "other-run-mode", "2.3.4.5", 1)],
          "the two bridges in the system's order, not the other devices: %r" % found)
    check(len(run.frames()) == 1, "one target query to the first bridge")

    text = Run(args, work, "list-text", options, [args.vexo, "list"]).run()
    expect_code(text, 0)
    lines = text.out.splitlines()
    check(len(lines) == 3 and lines[0].startswith("PATH") and "boot mode (mode 1), firmware 2.3.4.5" in lines[2],
          "a header and a line each:\n" + text.out)


def info_send_and_ping(args, work):
    info = Run(args, work, "info", [], [args.vexo, "info", "--json"]).run()
    expect_code(info, 0)
    bridge = info.json()["bridge"]
    check(bridge["path"] == "/dev/hidraw2" and bridge["state"] == "attached", "info %r" % bridge)

    send = Run(args, work, "send", [], [args.vexo, "--json", "send", "99 01 02"]).run()
    expect_code(send, 0)
    doc = send.json()
    message = "990102" + "00" * 61
    check(doc["sent"] == message and doc["answer"] == message, "the bridge echoes it: %r" % doc)
    check(send.frames()[-1][1][1:4] == bytes([0x99, 0x01, 0x02]), "the message went out as given")

    ping = Run(args, work, "ping", [], [args.vexo, "ping"]).run()
    expect_code(ping, 0)
    check(ping.out == "ping: the bridge at /dev/hidraw2 took it\n", "ping said %r" % ping.out)
    check(ping.frames()[-1][1][1] == 0x99, "the ping went out")


def flash_test_image_on_a_terminal(args, work):
    run = Run(args, work, "image", [], [args.vexo, "flash", args.image], timeout=150).on_terminal("y\n")
    expect_code(run, 0)
    text = run.out.replace("\r\n", "\n")
    check("2378 lines, 37680 bytes inside the region, 1 data record below and 3 above it skipped; "
          "725 program packets" in text, "the image's summary:\n" + text[:400])
    check("[y/N] y" in text, "asked, and answered")
    for phase in ("update request (5 s pause)", "erased (5 s pause)", "100 %  done in 4"):
        check(phase in text, "the bar shows %r:\n%s" % (phase, text[-400:]))
    # A bar is drawn at each tick, which sees a packet or two more each time.
    middle = [int(n) for n in re.findall(r"packet (\d+) of 725", text)]
    check(any(300 <= n <= 400 for n in middle), "the bar counts the packets:\n" + text[-400:])
    check("\r[" in text, "a progress bar redrawn in place:\n" + text[-400:])
    check("completed in 4" in text, "the result line:\n" + text[-200:])
    packets = packets_of(run)
    check(len(packets) == 725, "725 packets, not %d" % len(packets))
    check(len(run.queries()) == 2, "the examination's query and Init's")
    check(run.flash() == expected_image(args.image), "the unit's flash holds the image")
    lines = run.debug_lines()
    check(lines[:2] == ["UPDATE STARTED", "ERASE COMPLETED"] and lines[-1] == "UPDATE COMPLETED",
          "debug lines %r ... %r" % (lines[:2], lines[-1:]))
    times = [f[0] for f in run.tilo_frames()]
    return "%.1f s of frames" % ((times[-1] - times[0]) / 1000)


def flash_generated_file(args, work):
    hex_path = few_packets_file(os.path.join(work, "few.hex"))
    run = Run(args, work, "few", [], [args.vexo, "--json", "flash", hex_path]).run()
    expect_code(run, 0)
    doc = run.json()
    image = doc["image"]
    check((image["loaded"], image["lines"], image["bytesInRegion"], image["recordsBelowRegion"],
           image["recordsAboveRegion"], image["programPackets"]) == (True, 8, 40, 1, 1, 3), "image %r" % image)
    check(doc["run"]["outcome"] == "completed" and doc["run"]["percent"] == 100, "run %r" % doc["run"])
    check(len(packets_of(run)) == 3, "3 packets sent")
    check(run.flash() == expected_image(hex_path), "the unit's flash holds the image")
    check("vexo: 0 % update request (5 s pause)" in run.err and "vexo: 100 % done in 1" in run.err,
          "plain progress lines off a terminal:\n" + run.err[:300])


def bad_files(args, work):
    good = [record(0, 0x4000 + 16 * i, range(16)) for i in range(6)]
    damaged = list(good)
    damaged[3] = damaged[3][:-2] + "%02X" % ((int(damaged[3][-2:], 16) + 1) & 0xFF)
    cases = [("checksum", damaged, 4, ":4: checksum "),
             ("colon", good[:2] + ["", good[2][1:]], 4, ":4: the line does not begin with ':'"),
             ("short", good[:1] + [":10400000AABB"], 2, ":2: record too short"),
             ("outside", [record(0, 0x0000, range(16)), ":00000001FF"], None, " puts nothing into"),
             ("cut short", good, None, ":6: the file ends without its end-of-file record")]
    for name, lines, line, message in cases:
        hex_path = write_file(os.path.join(work, name + ".hex"), lines)
        run = Run(args, work, "bad-" + name, [], [args.vexo, "flash", "--json", hex_path]).run()
        expect_code(run, 7)
        doc = run.json()
        check(doc["result"] == "bad-file" and doc["image"]["badLine"] == line, "%s: %r" % (name, doc))
        check(doc["message"].startswith(hex_path + message), "%s: message %r" % (name, doc["message"]))
        check(run.frames() == [], "%s: nothing was sent, not even a query" % name)
    text = Run(args, work, "bad-text", [], [args.vexo, "flash", os.path.join(work, "checksum.hex")]).run()
    expect_code(text, 7)
    check(text.err.startswith("vexo: %s:4: checksum" % os.path.join(work, "checksum.hex")), "text: " + text.err)


def bridge_vanishes_during_the_run(args, work):
    run = Run(args, work, "vanish", ["--vanish-after-frames", "60"], [args.vexo, "--json", "flash", args.image]).run()
    expect_code(run, 8)
    doc = run.json()
    check(doc["result"] == "run-failed" and doc["run"]["outcome"] == "failed", "document %r" % doc)
    check(1 <= doc["run"]["percent"] <= 3, "some 58 packets of 2836 positions: %r" % doc["run"])
    check(doc["message"].startswith("the run failed at packet 59 of 725 (unit address 0x25E4): the bridge went away."),
          "message %r" % doc["message"])
    check(doc["run"]["cause"] == "bridge-gone" and doc["run"]["packetsAnswered"] == 58, "run %r" % doc["run"])
    lines = run.debug_lines()
    check(lines and lines[-1] == "UPDATE FAILED", "debug lines end %r" % lines[-1:])


def bridge_states(args, work):
    cases = [("none", ["--no-vexo"], ["info"], 3, "no-bridge", 0),
             ("refused", ["--refuse-open"], ["flash", args.image], 5, "cannot-open", 0),
             ("bootmode", ["--run-mode", "1"], ["flash", args.image], 4, "other-run-mode", 1),
             ("silent", ["--silent"], ["ping"], 6, "no-answer", 1)]
    for name, options, command, code, result, queries in cases:
        run = Run(args, work, name, options, [args.vexo, "--json"] + command).run()
        expect_code(run, code)
        check(run.json()["result"] == result, "%s: %r" % (name, run.json()))
        check(len(run.frames()) == queries and not run.tilo_frames(), "%s: frames %r" % (name, run.frames()))


def monitor_follows_replug_until_ctrl_c(args, work):
    run = Run(args, work, "monitor", [], [os.path.join(HERE, "vexo_replug.sh"), args.vexo, "--json", "monitor"],
              timeout=60).run()
    expect_code(run, 0)
    events = [json.loads(line) for line in run.out.splitlines()]
    kinds = [e["event"] + ("" if e["event"] != "status" else " %d" % e["status"]) for e in events]
    check(kinds[:2] == ["watching", "init"] and events[1]["attached"], "start: %r" % kinds)
    check("status 0" in kinds, "the removal is noticed: %r" % kinds)
    after = kinds[kinds.index("status 0"):]
    check("status 1" in after and "message" in after, "the arrival after it, and the answer: %r" % kinds)
    check(kinds[-1] == "end" and events[-1]["exitCode"] == 0, "ends cleanly: %r" % kinds[-1:])
    answers = [e for e in events if e["event"] == "message"]
    check(all(a["bytes"].startswith("cc0001000000") for a in answers), "target information %r" % answers)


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


def flash_from_a_pipe_with_standard_error_closed_and_sigterm(args, work):
    """The file through a pipe (read once: the check and the load share its bytes), standard
    error closed, no /dev/log, and SIGTERM 3 s in: the run completes, nothing but Tilo frames
    reach the bridge, and the document's exit code is the status the process ends with."""
    hex_path = few_packets_file(os.path.join(work, "piped.hex"))
    run = Run(args, work, "piped", ["--no-syslog"],
              ["/bin/sh", "-c", 'cat "$1" | exec "$0" --json flash /dev/stdin 2>&-', args.vexo, hex_path])
    process = subprocess.Popen(run.command, env=run.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, preexec_fn=as_at_a_terminal)
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        time.sleep(0.1)
    vexo = None
    shells = [process.pid]
    # The tool's shell runs sh, which runs vexo (exec'd) beside cat.
    for parent in shells:
        vexo = program_pid(parent, "vexo") or vexo
        shell = program_pid(parent, "sh")
        if shell:
            shells.append(shell)
    check(vexo is not None, "vexo was not found running")
    os.kill(vexo, signal.SIGTERM)
    run.out, run.err = process.communicate(timeout=60)
    run.exit_code = process.returncode
    expect_code(run, 128 + signal.SIGTERM)
    doc = run.json()
    check(doc["result"] == "ok" and doc["run"]["outcome"] == "completed", "document %r" % doc)
    check(doc["exitCode"] == 128 + signal.SIGTERM and doc["endedBy"] == "SIGTERM", "document %r" % doc)
    check(all(f[1][1] in (TARGET_QUERY, TILO_FRAME) for f in run.frames()), "only the bridge's own reports")
    check(len(packets_of(run)) == 3 and run.flash() == expected_image(hex_path), "the unit holds the image")


def two_bridges_and_a_choice(args, work):
    """With two bridges, a command that acts on one asks which, and sends nothing; --path
    chooses; a standard output that takes nothing is an error."""
    options = ["--second-bridge", ""]
    hex_path = few_packets_file(os.path.join(work, "two.hex"))
    refused = Run(args, work, "two-refused", options, [args.vexo, "--json", "flash", "--yes", hex_path]).run()
    expect_code(refused, 10)
    doc = refused.json()
    check(doc["result"] == "several-bridges" and [c["path"] for c in doc["candidates"]] ==
          ["/dev/hidraw2", "/dev/hidraw4"], "document %r" % doc)
    check(refused.frames() == [], "nothing was sent")
    chosen = Run(args, work, "two-chosen", options, [args.vexo, "--path", "/dev/hidraw4", "--json", "info"]).run()
    expect_code(chosen, 0)
    check(chosen.json()["bridge"]["path"] == "/dev/hidraw4", "info %r" % chosen.json())
    check(chosen.frames() == [], "the first bridge was not asked")
    for command in (["list"], ["--help"]):
        full = Run(args, work, "full", [], ["/bin/sh", "-c", 'exec "$0" "$@" >/dev/full', args.vexo] + command).run()
        expect_code(full, 1)
        check("vexo: cannot write to standard output: No space left on device" in full.err, full.err)


def flash_of(run, bridge):
    """The flash of bridge `bridge` (from 1) after the run."""
    return open(run.flash_path + ("" if bridge == 1 else ".%d" % bridge), "rb").read()


def several_units_at_once(args, work):
    """flash --all: two and then four bridges flashed at once, each unit's flash equal to the
    image; then three, of which the second vanishes mid-run and the others complete."""
    hex_path = few_packets_file(os.path.join(work, "units.hex"))
    image = expected_image(hex_path)
    for count in (2, 4):
        run = Run(args, work, "all%d" % count, ["--bridges", str(count)],
                  [args.vexo, "--json", "flash", "--all", "--yes", hex_path]).run()
        expect_code(run, 0)
        units = run.json()["units"]
        check([u["serial"] for u in units] == ["VX%04d" % k for k in range(1, count + 1)], "units %r" % units)
        check(all(u["outcome"] == "completed" for u in units), "every unit completed: %r" % units)
        check(all(flash_of(run, k) == image for k in range(1, count + 1)), "each unit's flash holds the image")
        check(max(u["seconds"] for u in units) < 15, "at once, not one after another: %r" % units)
    run = Run(args, work, "all3", ["--bridges", "3", "--bridge", "2", "--vanish-after-frames 3"],
              [args.vexo, "--json", "flash", "--all", "--yes", hex_path]).run()
    expect_code(run, 8)
    units = run.json()["units"]
    check([u["outcome"] for u in units] == ["completed", "failed", "completed"], "outcomes %r" % units)
    check(units[1]["run"]["cause"] == "bridge-gone", "the second one went: %r" % units[1])
    check(flash_of(run, 1) == image and flash_of(run, 3) == image, "the other two hold the image")


def choice_by_serial_and_port(args, work):
    options = ["--bridges", "2"]
    for choice, path in ((["--serial", "VX0002"], "/dev/hidraw4"), (["--port", "1-2"], "/dev/hidraw2")):
        run = Run(args, work, "choice", options, [args.vexo, "--json", "info"] + choice).run()
        expect_code(run, 0)
        bridge = run.json()["bridge"]
        check(bridge["path"] == path and bridge["serial"] in ("VX0001", "VX0002"), "%r: %r" % (choice, bridge))
    listed = Run(args, work, "choice-list", options, [args.vexo, "list"]).run()
    expect_code(listed, 0)
    check("1-3   VX0002" in listed.out, "list shows port and serial:\n" + listed.out)


def production_line(args, work):
    """flash --each with the log: no bridge at first, then one is plugged in, then another; each
    is flashed once as it arrives, and the log has a line for each."""
    hex_path = few_packets_file(os.path.join(work, "line.hex"))
    control = os.path.join(work, "line.control")
    log = os.path.join(work, "line.jsonl")
    os.mkfifo(control)
    run = Run(args, work, "line", ["--bridges", "2", "--start-unplugged", "--plug-control", control],
              [args.vexo, "--json", "flash", "--each", "--count", "2", "--log", log, hex_path], timeout=90)
    process = subprocess.Popen(run.command, env=run.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, preexec_fn=as_at_a_terminal)
    deadline = time.monotonic() + 60
    try:
        send_plug_request(control, "plug 1", deadline)
        wait_for_log(log, 1, deadline)
        send_plug_request(control, "plug 2", deadline)
        run.out, run.err = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    run.exit_code = process.returncode
    expect_code(run, 0)
    lines = [json.loads(line) for line in open(log)]
    check([(l["serial"], l["port"], l["outcome"]) for l in lines] == [("VX0001", "1-2", "completed"),
                                                                       ("VX0002", "1-3", "completed")],
          "log lines %r" % lines)
    check(all(len(l["image"]["sha256"]) == 64 and l["image"]["file"] == hex_path for l in lines), "images %r" % lines)
    check(flash_of(run, 1) == expected_image(hex_path) and flash_of(run, 2) == expected_image(hex_path),
          "both units hold the image")


def wait_for_log(path, count, deadline):
    while not os.path.exists(path) or len(open(path).read().splitlines()) < count:
        check(time.monotonic() < deadline, "the log never reached %d lines" % count)
        time.sleep(0.2)


CASES = [("list beside other HID devices and a second bridge", list_beside_others_and_a_second_bridge),
         ("info, send and ping", info_send_and_ping),
         ("bad files: line number, exit code, nothing sent", bad_files),
         ("bridge states: none, refused, another run mode, silent", bridge_states),
         ("flash of a generated file with three packets", flash_generated_file),
         ("flash from a pipe, standard error closed, SIGTERM on its way",
          flash_from_a_pipe_with_standard_error_closed_and_sigterm),
         ("two bridges: a choice is asked for and --path makes it; a full standard output",
          two_bridges_and_a_choice),
         ("bridge that vanishes during the run", bridge_vanishes_during_the_run),
         ("several units at once: two, four, and three of which one vanishes", several_units_at_once),
         ("a bridge chosen by its serial and by its port", choice_by_serial_and_port),
         ("a production line: each bridge flashed as it arrives, with the log", production_line),
         ("monitor follows the bridge out and back in until Ctrl-C", monitor_follows_replug_until_ctrl_c),
         ("flash of the test image on a terminal", flash_test_image_on_a_terminal)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--vexo", required=True, help="the installed vexo")
    parser.add_argument("--lib-dir", help="where the installed libVexoLib.so is, when not on the loader's path")
    parser.add_argument("--tool", required=True, help="tools/with-emulated-device")
    parser.add_argument("--node-binary", required=True, help="vexo-emulated-node")
    parser.add_argument("--image", required=True, help="updater/firmware/tilo_ze_test_image.hex")
    parser.add_argument("--quick", action="store_true", help="leave out the flash of the test image")
    args = parser.parse_args()

    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="vexo-e2e-") as work:
        for name, case in CASES:
            if args.quick and case is flash_test_image_on_a_terminal:
                continue
            started = time.monotonic()
            try:
                note = case(args, work)
                passed += 1
                print("PASS  %s (%.1f s%s)" % (name, time.monotonic() - started, ", " + note if note else ""))
            except (Failure, subprocess.TimeoutExpired, KeyError, TypeError) as e:
                failed += 1
                print("FAIL  %s: %s" % (name, e))
            sys.stdout.flush()
    print("vexo-e2e: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
