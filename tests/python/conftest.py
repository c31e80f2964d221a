"""What the tests of the vexolib package run against, from the environment:

VEXO_PYTHON_PATH   the folder that holds the package (default: the tree's python/)
VEXOLIB_LIBRARY    the library the package loads, when it is not where the package finds it
VEXO_EMULATED_TOOL tools/with-emulated-device; VEXO_NODE_BINARY its node program
"""
import json
import os
import subprocess
import sys

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKAGE_PARENT = os.environ.get("VEXO_PYTHON_PATH", os.path.join(ROOT, "python"))
sys.path.insert(0, PACKAGE_PARENT)

REGION_BYTE_START, REGION_BYTES = 0x4000, 0x24000


def record(kind, address, data):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper()


# Three program packets inside the unit's region, and what the unit's flash holds after them.
FEW_PACKETS = [record(0, 0x4000, range(0x10, 0x20)), record(0, 0x9000, range(0x40, 0x48)),
               record(4, 0, [0x00, 0x02]), record(0, 0x7FF0, range(0x80, 0x90)), ":00000001FF"]


def few_packets_flash():
    flash = bytearray(b"\xff" * REGION_BYTES)
    for byte_address, first, count in ((0x4000, 0x10, 16), (0x9000, 0x40, 8), (0x27FF0, 0x80, 16)):
        offset = byte_address - REGION_BYTE_START
        flash[offset:offset + count] = bytes(range(first, first + count))
    return bytes(flash)


class Emulated:
    """A Python script run inside tools/with-emulated-device: its exit code, its output (the
    last line of which is a JSON document of what it found), the unit's flash afterwards."""

    def __init__(self, work):
        self.work = work
        self.runs = 0

    def run(self, script, options=(), args=(), timeout=60):
        self.runs += 1
        name = os.path.join(self.work, "run%d" % self.runs)
        self.flash_path, self.debug_path = name + ".flash", name + ".debug"
        tool = os.environ.get("VEXO_EMULATED_TOOL", os.path.join(ROOT, "tools", "with-emulated-device"))
        command = [tool, "--flash-out", self.flash_path, "--debug-log", self.debug_path]
        if os.environ.get("VEXO_NODE_BINARY"):
            command += ["--node-binary", os.environ["VEXO_NODE_BINARY"]]
        command += list(options) + ["--", sys.executable, "-c", script] + list(args)
        env = dict(os.environ, PYTHONPATH=PACKAGE_PARENT, PYTHONDONTWRITEBYTECODE="1")
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)
        self.exit_code, self.out, self.err = done.returncode, done.stdout, done.stderr
        return self

    def found(self):
        lines = self.out.strip().splitlines()
        assert self.exit_code == 0 and lines, "exit code %d\n%s\n%s" % (self.exit_code, self.out, self.err)
        return json.loads(lines[-1])

    def flash(self):
        with open(self.flash_path, "rb") as f:
            return f.read()

    def debug_lines(self):
        if not os.path.exists(self.debug_path):
            return []
        with open(self.debug_path) as f:
            return f.read().splitlines()


@pytest.fixture
def emulated(tmp_path):
    return Emulated(str(tmp_path))


@pytest.fixture
def hex_file(tmp_path):
    path = tmp_path / "few-packets.hex"
    path.write_text("".join(line + "\r\n" for line in FEW_PACKETS))
    return str(path)
