"""The cases of vexo with several bridges: a choice among them, several flashed at once, one
chosen by serial or port, and a production line that flashes each as it arrives."""
import json
import os
import subprocess
import time

from linux_e2e import as_at_a_terminal, check, expected_image, send_plug_request  # noqa: F401
from vexo_runs import (PROGRAM_PACKET, TARGET_QUERY, TILO_FRAME, Run, expect_code, few_packets_file,  # noqa: F401
                       flash_of, packets_of, wait_for_log, write_file)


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
