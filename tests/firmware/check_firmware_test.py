#!/usr/bin/env python3
"""The firmware check that every embedded image passes (tools/check_firmware.py): damaged copies
of the test image, each refused with the line and the property it breaks; and the configure step,
which stops on a damaged image and goes on with a sound one.

    python3 check_firmware_test.py [DamagedCopies|CommandLine|Configure]

Configure needs CMAKE_COMMAND, VEXO_GENERATOR, VEXO_CXX_COMPILER and VEXO_WORK_DIR.
"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import check_firmware  # noqa: E402

TEST_IMAGE = ROOT / "updater" / "firmware" / "tilo_ze_test_image.hex"
LINES = TEST_IMAGE.read_text(encoding="ascii").splitlines()


def encode(count, address, rtype, data):
    body = bytes((count, address >> 8, address & 0xFF, rtype)) + bytes(data)
    return ":" + (body + bytes(((-sum(body)) & 0xFF,))).hex()


def rewrite(line, address=None, data=None):
    """The record of `line` with another address or data, and a checksum that matches."""
    raw = bytes.fromhex(line[1:])
    data = raw[4:-1] if data is None else bytes(data)
    address = (raw[1] << 8 | raw[2]) if address is None else address
    return encode(len(data), address, raw[3], data)


def data_of(line):
    return bytearray(bytes.fromhex(line[1:])[4:-1])


def changed(n, edit):
    """The test image with line n (from 1) replaced by edit(old line)."""
    lines = list(LINES)
    lines[n - 1] = edit(lines[n - 1])
    return lines


def with_byte(n, offset, value):
    data = data_of(LINES[n - 1])
    data[offset] = value
    return changed(n, lambda line: rewrite(line, data=data))


def swapped(a, b):
    lines = list(LINES)
    lines[a - 1], lines[b - 1] = lines[b - 1], lines[a - 1]
    return lines


def inserted(n, line):
    return LINES[:n - 1] + [line] + LINES[n - 1:]


def shifted(first, last, by):
    lines = list(LINES)
    for i in range(first - 1, last):
        raw = bytes.fromhex(lines[i][1:])
        lines[i] = rewrite(lines[i], address=(raw[1] << 8 | raw[2]) + by)
    return lines


# A copy with one program byte changed: what the real image looks like to the check.
SOUND_OTHER_IMAGE = with_byte(1000, 0, data_of(LINES[999])[0] ^ 0x01)

# name, damaged lines, line named, words of the property named
DAMAGED = [
    ("wrong checksum", changed(500, lambda l: l[:-2] + ("00" if l[-2:] != "00" else "01")),
     500, "wrong checksum"),
    ("a line that is no record", changed(42, lambda l: "hello"), 42, "not an Intel HEX record"),
    ("a record cut short", changed(300, lambda l: l[:-4]), 300, "byte count 0x10 does not match"),
    ("a character that is not hexadecimal", changed(7, lambda l: l[:9] + "g" + l[10:]), 7,
     "only hexadecimal digits"),
    ("an empty line", inserted(99, ""), 99, "an empty line"),
    ("end of file before the last line", swapped(2377, 2378), 2377,
     "end-of-file record before the last line"),
    ("no end-of-file record", LINES[:-1], 2377, "the last line must be the end-of-file record"),
    ("one record too many", inserted(600, encode(4, 0x1234, 0, b"\x01\x02\x03\x00")), 2379,
     "2379 records; the image has 2378"),
    ("one record too few", LINES[:699] + LINES[700:], 2377, "2377 records; the image has 2378"),
    ("upper case before the last line", changed(10, str.upper), 10, "upper-case"),
    ("the end-of-file record in lower case", changed(2378, str.lower), 2378,
     "must read ':00000001FF'"),
    ("an extended-address record moved", swapped(245, 246), 245,
     "must be the extended-linear-address record ':020000040000fa'"),
    ("the wrong upper address", changed(112, lambda l: check_firmware.ELA_0000), 112,
     "must be the extended-linear-address record ':020000040002f8'"),
    ("another record type among the data", changed(800, lambda l: encode(2, 0, 2, b"\x10\x00")),
     800, "must be a data record, not one of type 0x02"),
    ("a quoted row changed", with_byte(2, 0, 0x0D), 2,
     "must read ':080000000c21040000000000c7'"),
    ("a data record given twice", changed(1001, lambda l: LINES[999]), 1001,
     "the same record as line 1000"),
    ("a record of another size", changed(1500, lambda l: rewrite(l, data=data_of(l)[:12])), 1500,
     "a data record of 12 bytes"),
    ("a block moved", shifted(118, 151, -0x10), 118,
     "data at byte address 0x3FF0, expected 0x4000: the data of lines 118 to 151 cover"),
    ("a block that ends early", changed(151, lambda l: rewrite(l, data=data_of(l)[:4])), 151,
     "the data of lines 118 to 151 end at byte address 0x4213, not at 0x4217"),
    ("a byte of an odd unit address that is not 0x00", with_byte(1000, 3, 0x12), 1000,
     "the second byte of the odd unit address"),
]


def write(directory, name, lines, end="\n"):
    path = Path(directory) / name
    path.write_bytes((end.join(lines) + end).encode("ascii"))
    return path


class DamagedCopies(unittest.TestCase):
    def test_each_damage_is_refused_at_its_line_with_its_property(self):
        with tempfile.TemporaryDirectory() as work:
            for name, lines, line, words in DAMAGED:
                with self.subTest(name):
                    with self.assertRaises(check_firmware.Problem) as refused:
                        check_firmware.check_file(write(work, "damaged.hex", lines))
                    self.assertEqual(refused.exception.line, line, str(refused.exception))
                    self.assertIn(words, refused.exception.text)

    def test_sound_images_pass_with_either_line_end(self):
        with tempfile.TemporaryDirectory() as work:
            for name, lines, end in [("the test image", LINES, "\n"),
                                     ("with CR LF", LINES, "\r\n"),
                                     ("another sound image", SOUND_OTHER_IMAGE, "\n")]:
                with self.subTest(name):
                    check_firmware.check_file(write(work, "sound.hex", lines, end))


class CommandLine(unittest.TestCase):
    def run_checker(self, path):
        return subprocess.run([sys.executable, ROOT / "tools" / "check_firmware.py", path],
                              capture_output=True, text=True)

    def test_exit_code_and_message_name_file_line_and_property(self):
        with tempfile.TemporaryDirectory() as work:
            bad = write(work, "bad.hex", with_byte(1000, 3, 0x12))
            run = self.run_checker(bad)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stdout, "")
            self.assertRegex(run.stderr, "^" + str(bad).replace(".", r"\.") +
                             r":1000: byte address 0x[0-9A-F]+, the second byte of the odd unit "
                             r"address 0x[0-9A-F]+, is 0x12; it must be 0x00\n$")
            good = self.run_checker(TEST_IMAGE)
            self.assertEqual((good.returncode, good.stdout, good.stderr), (0, "", ""))


class Configure(unittest.TestCase):
    """The whole configure step of the project with VEXO_FIRMWARE_HEX set."""

    def configure(self, image):
        work = Path(os.environ["VEXO_WORK_DIR"])
        run = subprocess.run(
            [os.environ["CMAKE_COMMAND"], "-S", ROOT, "-B", work / "build",
             "-G", os.environ["VEXO_GENERATOR"],
             "-DCMAKE_CXX_COMPILER=" + os.environ["VEXO_CXX_COMPILER"],
             "-DVEXO_BUILD_TESTS=OFF", f"-DVEXO_FIRMWARE_HEX={image}"],
            capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def test_a_damaged_image_stops_it_and_a_sound_one_does_not(self):
        work = Path(os.environ["VEXO_WORK_DIR"])
        work.mkdir(parents=True, exist_ok=True)
        bad = write(work, "bad.hex", swapped(245, 246))
        code, output = self.configure(bad)
        self.assertNotEqual(code, 0, output)
        self.assertIn(f"{bad}:245: must be the extended-linear-address record", output)

        good = write(work, "tilo_ze.hex", SOUND_OTHER_IMAGE)
        code, output = self.configure(good)
        self.assertEqual(code, 0, output)
        self.assertIn(f"Firmware image: {good} (checked)", output)

        # The test image under another name is still the test image.
        copy = write(work, "renamed.hex", LINES)
        code, output = self.configure(copy)
        self.assertEqual(code, 0, output)
        self.assertIn("Firmware image: the test image, not the Tilo ZE firmware", output)


if __name__ == "__main__":
    unittest.main()
