"""One run of a program inside tools/with-emulated-device, with what the emulated bridge
recorded (frames, flash, debugger lines), and the checks of a whole update against its image."""
import os
import time

from console_driver import DIALOGUE, RESULTS, Console, Failure, check, converse


REGION_START, REGION_SIZE, BYTES_PER_ADDRESS, PACKET_ADDRESSES = 0x2000, 0x12000, 2, 26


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
    if os.path.exists(path):
        for line in open(path):
            ms, report = line.split()
            frames.append((int(ms), bytes.fromhex(report)))
    return frames


class Run:
    """One run of the program in the tool, with its records: `tool_options` go to the tool
    (faults, --wine), `terminal` says how the console is attached."""

    def __init__(self, args, work, name, options, tool_options=(), terminal=True, env=None,
                 events=(), program=None, steps=DIALOGUE):
        self.frames_path = os.path.join(work, name + ".frames")
        self.flash_path = os.path.join(work, name + ".flash")
        self.debug_path = os.path.join(work, name + ".debug")
        command = [args.tool, "--node-binary", args.node_binary, "--frames-out", self.frames_path,
                   "--flash-out", self.flash_path, "--debug-log", self.debug_path,
                   *tool_options, *options, "--", *(program or [args.program])]
        self.console = converse(command, steps, args.timeout, env or os.environ, terminal,
                                events=events)
        self.output, self.exit_code = self.console.text(), self.console.exit_code

    def frames(self):
        return read_frames(self.frames_path)

    def debug_lines(self):
        return open(self.debug_path).read().splitlines() if os.path.exists(self.debug_path) else []

    def result_lines(self):
        return [l for l in self.output.splitlines() if l.strip() in RESULTS or l.startswith("ERROR (")]


def program_env(args):
    env = dict(os.environ)
    if getattr(args, "lib_dir", None):
        env["LD_LIBRARY_PATH"] = args.lib_dir
    return env


def check_full_update(run, image_path):
    """A whole update as the unit and the user see it: the dialogue, the frames and their real
    pauses, the flash and the debugger lines. Returns the length of the run's frames."""
    check(run.exit_code == 0, "exit code %d" % run.exit_code)
    check(run.result_lines() == ["UPDATE COMPLETED"], "result lines %r, last debug lines %r, %d frames"
          % (run.result_lines(), run.debug_lines()[-4:], len(run.frames())))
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
    check(flash == expected_image(image_path), "the unit's flash holds the image")

    lines = run.debug_lines()
    progress = [l for l in lines if l.startswith("0x")]
    check(lines[:2] == ["UPDATE STARTED", "ERASE COMPLETED"], "first debug lines %r" % lines[:2])
    check(len(progress) == 2836 and progress[0] == "0x2000" and progress[-1] == "0x13FEE",
          "2836 progress lines from 0x2000 to 0x13FEE")
    check(lines[-1] == "UPDATE COMPLETED", "last debug line %r" % lines[-1:])
    return "%.1f s of frames" % ((times[-1] - times[0]) / 1000)


def wait_for_frames(path, count, deadline, what):
    while len(read_frames(path)) < count:
        check(time.monotonic() < deadline, "%s: %d frames, not %d" % (what, len(read_frames(path)), count))
        time.sleep(0.1)


def send_plug_request(control, request, deadline):
    """Writes one request to the tool's plug control, once the tool reads it."""
    while True:
        try:
            fd = os.open(control, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:  # no reader yet: the tool is still setting up
            check(time.monotonic() < deadline, "the tool never read its plug control")
            time.sleep(0.1)
    try:
        os.write(fd, (request + "\n").encode())
    finally:
        os.close(fd)


def follow_replug(args, work, monitor, tool_options=(), terminal=True, env=None, settle=1.5):
    """A windowed host (the device monitor) follows the bridge as it is unplugged and plugged
    back in. Its requests to the bridge mark its progress: after Init's target query and the
    request it sends once attached (two frames) the bridge goes; `settle` seconds later it
    comes back, and after the two frames of the host's second look at it the host is ended
    with Enter. Its lines then must show it attached, detached, attached again."""
    frames = os.path.join(work, "replug.frames")
    control = os.path.join(work, "replug.control")
    os.mkfifo(control)
    command = [args.tool, "--node-binary", args.node_binary, "--frames-out", frames,
               "--plug-control", control, *tool_options, "--", monitor]
    console = Console(command, env or os.environ, terminal)
    deadline = time.monotonic() + 90
    try:
        wait_for_frames(frames, 2, deadline, "the host's start")
        send_plug_request(control, "unplug", deadline)
        time.sleep(settle)
        send_plug_request(control, "plug", deadline)
        wait_for_frames(frames, 4, deadline, "the host's look at the bridge plugged back in")
        time.sleep(settle)
        console.send("\n")
    except Failure:
        console.abandon()
        raise
    output = console.finish(deadline)
    lines = output.splitlines()
    check(console.exit_code == 0, "exit code %d\n%s" % (console.exit_code, output))
    check("Init: the bridge is attached." in lines, "attached at the start\n" + output)
    detached = [i for i, l in enumerate(lines) if l.startswith("status 0")]
    check(detached, "the removal is noticed\n" + output)
    check(any(l.startswith("status 1") for l in lines[detached[0]:]),
          "the arrival after it is noticed\n" + output)


def program_pid(parent, wanted="TILO_ZE_update"):
    """The program that the tool's shell runs as its command, while it runs (or another process
    of that name whose parent is `parent`)."""
    for entry in os.listdir("/proc"):
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        name, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        if name == wanted and int(rest[1]) == parent:
            return int(entry)
    return None


def send(signal_number):
    """Sends the signal to the program alone; to the tool's shell or the emulated node it would
    be a different test. Nothing to do once the program has ended: the checks tell why."""
    def action(console):
        program = program_pid(console.pid)
        if program is not None:
            os.kill(program, signal_number)
    return action
