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
import re
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from linux_e2e import (Failure, as_at_a_terminal, check, expected_image, read_frames,  # noqa: E402
                       send_plug_request)
from vexo_bench_cases import (choice_by_serial_and_port, production_line,  # noqa: E402
                              several_units_at_once, two_bridges_and_a_choice)
from vexo_runs import (PROGRAM_PACKET, TARGET_QUERY, TILO_FRAME, Run, expect_code,  # noqa: E402,F401
                       few_packets_file, flash_of, packets_of, program_pid, record, wait_for_log,
                       write_file)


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
