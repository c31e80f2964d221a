#!/usr/bin/env python3
"""Writes the test image, updater/firmware/tilo_ze_test_image.hex: what a build embeds when it
is not given the Tilo ZE firmware (-DVEXO_FIRMWARE_HEX).

The real firmware is not part of this repository. The test image has the shape the updater
relies on, so that the whole update can be tested without it: the record layout and the rows
quoted below are fixed, the rest is deterministic pseudo-random code that looks like a program
for a unit with 24-bit instruction words stored as four bytes (low, middle, high, a zero pad
byte), two bytes per unit address. Written to a unit, it would not run as its firmware.

Run by hand (python3 tools/gen_firmware.py [output]); the output is committed and the build
only embeds it. Before the file is written it passes the same check as every image the build
embeds (check_firmware.py).
"""

import sys
from pathlib import Path

from check_firmware import ELA_0000, ELA_0002, EOF_RECORD, Problem, check_lines

RESET_VECTOR = bytes.fromhex("0c21040000000000")        # element 1, at byte address 0
STARTUP_HEAD = bytes.fromhex("0f0121000e7f24000e01880000000000")  # element 3, at 0x4218
IMAGE_TAIL = bytes.fromhex("0040da000000fe00")          # element 2376, at 0xD328
CONFIG_WORDS = [bytes.fromhex(h) for h in ("cf3f0000", "7fe70000", "f7fb0000")]


class SplitMix64:
    """Small PRNG with a fixed definition, so the image never depends on Python's version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def word(value):
    """One 24-bit instruction word as the four image bytes of its two unit addresses."""
    return bytes((value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, 0x00))


# High bytes of instruction words, weighted roughly like compiled code: moves, adds,
# branches, calls and literal loads dominate.
OPCODE_HIGH = [0x78] * 9 + [0x20] * 6 + [0x88, 0x80] * 4 + [0x40, 0x50, 0xE8, 0xEB] * 3 + \
              [0x37, 0x3A, 0x32, 0x07, 0x06, 0x02, 0x00, 0xB3, 0x90, 0x98, 0xA9, 0xA8,
               0x60, 0x2F, 0xFA, 0xFE]


def code_section(rng, length, entry_points):
    """Pseudo-random code, `length` bytes, ending each function with a return."""
    out = bytearray()
    while len(out) < length:
        body = 4 + rng.below(40)
        for _ in range(body):
            high = OPCODE_HIGH[rng.below(len(OPCODE_HIGH))]
            if high == 0x02:  # call: a two-word instruction to a known function
                target = entry_points[rng.below(len(entry_points))]
                out += word(0x020000 | (target & 0xFFFE)) + word(target >> 16)
            else:
                out += word((high << 16) | rng.below(0x10000))
        out += word(0x060000)  # return
    return bytes(out[:length])


def text_section(length, strings):
    """Constant strings packed three bytes to an instruction word, as such compilers do."""
    raw = b"".join(s.encode("ascii") + b"\0" for s in strings)
    raw += b"\0" * (3 * (length // 4) - len(raw))
    out = bytearray()
    for i in range(0, len(raw), 3):
        out += raw[i:i + 3] + b"\0"
    assert len(out) == length
    return bytes(out)


def table_section(rng, length):
    """A table of small 16-bit constants, one per unit address pair."""
    out = bytearray()
    while len(out) < length:
        out += word(rng.below(0x1000) * 3)
    return bytes(out[:length])


def vector_table(length, handlers):
    """Start-up jump, then pointers to interrupt handlers (the default one most of the time)."""
    out = bytearray(bytes.fromhex("0c21040000000000"))
    vector = 0
    while len(out) < length:
        used = vector % 7 == 3  # a few vectors have their own handler
        out += word(handlers[1 + (vector // 7) % (len(handlers) - 1)] if used else handlers[0])
        vector += 1
    return bytes(out[:length])


def record(address, data, rtype=0):
    body = bytes((len(data), (address >> 8) & 0xFF, address & 0xFF, rtype)) + data
    checksum = (-sum(body)) & 0xFF
    return ":" + (body + bytes((checksum,))).hex()


def data_records(address, data, last_size=16):
    """Records of 16 bytes over `data`, the last one `last_size` bytes long."""
    assert (len(data) - last_size) % 16 == 0
    lines = []
    for offset in range(0, len(data), 16):
        lines.append(record(address + offset, data[offset:offset + 16]))
    return lines


def build():
    rng = SplitMix64(0x7110_2E00_0001)
    handlers = [0x6990, 0x2AF0, 0x3104, 0x4C2A, 0x5F18]

    # Byte address ranges of the three blocks inside the region, and of the sections of the
    # last block (each ends with a short record, followed by a repeated address record).
    block1 = STARTUP_HEAD + code_section(rng, 0x488C - 0x4228, [0x210C, 0x2246])
    block2 = vector_table(0x4218 - 0x4000, handlers)
    entry = [0x2246, 0x2720, 0x2A14, 0x3B02, 0x4400, 0x5A3C, 0x6100]
    sec_a = code_section(rng, 0x4E40 - 0x488C, entry)
    sec_b = code_section(rng, 0xD1A8 - 0x4E40, entry)
    strings = ["Tilo ZE", "v2.14.0", "BOOT", "CAL FAIL", "SENSOR ERR", "OVERTEMP", "LOW BATT",
               "SELF TEST", "PASS", "FAIL", "ZERO", "SPAN", "READY", "(c) Tilo"]
    sec_c = text_section(13 * 16, strings)
    sec_d = table_section(rng, 7 * 16)
    sec_e = table_section(rng, 4 * 16)

    lines = [ELA_0000, record(0x0000, RESET_VECTOR), ELA_0000]
    lines += data_records(0x4218, block1, last_size=4)
    for address, config in zip((0xAFF4, 0xAFF8, 0xAFFC), CONFIG_WORDS):
        lines += [ELA_0000, ELA_0002, record(address, config)]
    lines += [ELA_0000]
    lines += data_records(0x4000, block2, last_size=8)
    lines += [ELA_0000]
    lines += data_records(0x488C, sec_a, last_size=4)
    lines += [ELA_0000]
    lines += data_records(0x4E40, sec_b, last_size=8)
    lines += [ELA_0000]
    lines += data_records(0xD1A8, sec_c)
    lines += [ELA_0000]
    lines += data_records(0xD1A8 + len(sec_c), sec_d)
    lines += [ELA_0000]
    lines += data_records(0xD1A8 + len(sec_c) + len(sec_d), sec_e)
    lines += [ELA_0000, record(0xD328, IMAGE_TAIL), EOF_RECORD]
    return lines


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parent.parent / "updater" / "firmware" / "tilo_ze_test_image.hex"
    lines = build()
    try:
        check_lines(lines)
    except Problem as problem:
        sys.exit(f"the generated image breaks a property at line {problem}")
    out.write_text("\n".join(lines) + "\n", encoding="ascii", newline="\n")
    print(f"wrote {out}: {len(lines)} records")


if __name__ == "__main__":
    main()
