#!/usr/bin/env python3
"""Checks that an Intel HEX file has the shape of the Tilo ZE firmware image that TILO_ZE_update
embeds, before the build embeds it or the generator of the test image writes it.

    python3 tools/check_firmware.py FILE      exit 0 when FILE passes; else exit 1 and
                                              "FILE:LINE: what is wrong" on standard error

Every line must be one record (a trailing CR is allowed); lines count from 1. The first fault
found is reported: the record syntax of each line comes first, then the layout, so that a
damaged record is named by its own line rather than by the layout it breaks.
"""

import sys
from pathlib import Path

RECORD_COUNT = 2378
ELA_0000 = ":020000040000fa"
ELA_0002 = ":020000040002f8"
EOF_RECORD = ":00000001FF"

# Lines (from 1) of the extended-linear-address records; every other line but the last is data.
ELA_0000_LINES = (1, 3, 108, 111, 114, 117, 152, 245, 2349, 2363, 2371, 2376)
ELA_0002_LINES = (109, 112, 115)

QUOTED_ROWS = {
    1: ELA_0000,
    2: ":080000000c21040000000000c7",
    4: ":104218000f0121000e7f24000e018800000000001d",
    2377: ":08d328000040da000000fe00e5",
    2378: EOF_RECORD,
}

# Groups of consecutive lines whose data records follow one another, in line order, over one
# range of byte addresses (first, last inclusive).
GROUPS = (
    (2, 2, 0x0, 0x7),
    (4, 107, 0x4218, 0x488B),
    (110, 110, 0x2AFF4, 0x2AFF7),
    (113, 113, 0x2AFF8, 0x2AFFB),
    (116, 116, 0x2AFFC, 0x2AFFF),
    (118, 151, 0x4000, 0x4217),
    (153, 2377, 0x488C, 0xD32F),
)

# Data records by size, 37700 bytes in all.
DATA_SIZES = {16: 2353, 8: 4, 4: 5}

# The program the updater sends: within it the second byte of every odd unit address (two bytes
# per unit address) is 0x00.
PROGRAM_FIRST, PROGRAM_LAST = 0x4000, 0xD32F


class Problem(Exception):
    """The first property that the image breaks, at a line counted from 1."""

    def __init__(self, line, text):
        super().__init__(f"{line}: {text}")
        self.line = line
        self.text = text


class Record:
    def __init__(self, text, line):
        self.text = text
        self.line = line
        raw = bytes.fromhex(text[1:])
        self.count, self.type = raw[0], raw[3]
        self.address = (raw[1] << 8) | raw[2]
        self.data = raw[4:-1]


def parse(text, line):
    if not text.startswith(":"):
        raise Problem(line, f"not an Intel HEX record (it must begin with ':'): {text[:40]!r}")
    digits = text[1:]
    if any(c not in "0123456789abcdefABCDEF" for c in digits):
        raise Problem(line, "not an Intel HEX record: only hexadecimal digits may follow the ':'")
    if len(digits) % 2 or len(digits) < 10:
        raise Problem(line, "not an Intel HEX record: too short, or an odd number of digits")
    raw = bytes.fromhex(digits)
    if raw[0] != len(raw) - 5:
        raise Problem(line, f"byte count 0x{raw[0]:02x} does not match the record's "
                            f"{len(raw) - 5} data bytes")
    if sum(raw) & 0xFF:
        expected = (-sum(raw[:-1])) & 0xFF
        raise Problem(line, f"wrong checksum 0x{raw[-1]:02x}; the record's bytes give "
                            f"0x{expected:02x}")
    return Record(text, line)


def check_end(records):
    last = len(records)
    for r in records:
        if r.type == 0x01 and r.line != last:
            raise Problem(r.line, f"end-of-file record before the last line ({last}): the lines "
                                  "after it would not be read")
    if not records or records[-1].type != 0x01:
        raise Problem(max(last, 1), "the last line must be the end-of-file record "
                                    f"'{EOF_RECORD}'")
    if last != RECORD_COUNT:
        raise Problem(last, f"{last} records; the image has {RECORD_COUNT}")


def check_case(records):
    for r in records[:-1]:
        if r.text != r.text.lower():
            raise Problem(r.line, "upper-case hexadecimal letters: every line but the last is "
                                  "lower case")
    if records[-1].text != EOF_RECORD:
        raise Problem(records[-1].line, f"the end-of-file record must read '{EOF_RECORD}'")


def check_record_types(records):
    ela_lines = ", ".join(map(str, sorted(ELA_0000_LINES + ELA_0002_LINES)))
    for r in records[:-1]:
        wanted = ELA_0000 if r.line in ELA_0000_LINES else \
            ELA_0002 if r.line in ELA_0002_LINES else None
        if wanted and r.text != wanted:
            raise Problem(r.line, f"must be the extended-linear-address record '{wanted}'")
        if not wanted and r.type != 0x00:
            raise Problem(r.line, f"must be a data record, not one of type 0x{r.type:02x} "
                                  f"(extended-linear-address records are on lines {ela_lines})")


def check_quoted_rows(records):
    for line, text in QUOTED_ROWS.items():
        if records[line - 1].text != text:
            raise Problem(line, f"must read '{text}'")


def check_no_data_record_twice(records):
    """With the record types in place, this leaves 2365 different lines."""
    first_seen = {}
    for r in records:
        if r.type == 0x00 and r.text in first_seen:
            raise Problem(r.line, f"the same record as line {first_seen[r.text]}: only the "
                                  "extended-linear-address records recur")
        first_seen.setdefault(r.text, r.line)


def check_data_sizes(records):
    for r in records:
        if r.type == 0x00 and r.count not in DATA_SIZES:
            raise Problem(r.line, f"a data record of {r.count} bytes; the image's hold 16, 8 "
                                  "or 4 bytes")


def check_size_mix(records):
    sizes = {}
    for r in records:
        if r.type == 0x00:
            sizes[r.count] = sizes.get(r.count, 0) + 1
            if sizes[r.count] > DATA_SIZES[r.count]:
                mix = ", ".join(f"{n} of {size} bytes" for size, n in DATA_SIZES.items())
                raise Problem(r.line, f"one data record of {r.count} bytes too many: the "
                                      f"image's data records are {mix}")


def place_groups(records):
    """Checks GROUPS; returns every byte address given, with its value and line."""
    memory = {}
    for first, final, low, high in GROUPS:
        upper = 0
        for r in records[:first - 1]:
            if r.type == 0x04:
                upper = int.from_bytes(r.data, "big")
        where = f"the data of lines {first} to {final}" if first != final else \
            f"the data of line {first}"
        expected = low
        for r in records[first - 1:final]:
            if r.type == 0x04:
                upper = int.from_bytes(r.data, "big")
                continue
            begin = (upper << 16) + r.address
            if begin != expected:
                raise Problem(r.line, f"data at byte address 0x{begin:X}, expected "
                                      f"0x{expected:X}: {where} cover 0x{low:X} to 0x{high:X} "
                                      "in line order")
            expected = begin + r.count
            if expected > high + 1:
                raise Problem(r.line, f"data runs to byte address 0x{expected - 1:X}, past the "
                                      f"end 0x{high:X} of {where}")
            for k, value in enumerate(r.data):
                memory[begin + k] = (value, r.line)
        if expected != high + 1:
            raise Problem(final, f"{where} end at byte address 0x{expected - 1:X}, not at "
                                 f"0x{high:X}")
    return memory


def check_odd_units(memory):
    for address in range(PROGRAM_FIRST + 3, PROGRAM_LAST + 1, 4):
        value, line = memory[address]
        if value != 0:
            raise Problem(line, f"byte address 0x{address:X}, the second byte of the odd unit "
                                f"address 0x{address // 2:X}, is 0x{value:02x}; it must be 0x00")


def check_records(records):
    """The properties of the image, over records parsed from lines 1, 2, ..., in an order that
    names the damaged line itself where it can: a moved record, say, before the sizes it
    upsets."""
    check_end(records)
    check_case(records)
    check_record_types(records)
    check_quoted_rows(records)
    check_no_data_record_twice(records)
    check_data_sizes(records)
    memory = place_groups(records)
    check_size_mix(records)
    check_odd_units(memory)


def check_lines(lines):
    """Checks the image given as its lines (without line ends); raises Problem."""
    check_records([parse(text, number) for number, text in enumerate(lines, start=1)])


def read_lines(path):
    """The lines of a file, each without its line end; a CR before the LF is allowed."""
    content = Path(path).read_bytes()
    lines = content.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    result = []
    for number, raw in enumerate(lines, start=1):
        if raw.endswith(b"\r"):
            raw = raw[:-1]
        if not raw:
            raise Problem(number, "an empty line: every line is one record")
        try:
            result.append(raw.decode("ascii"))
        except UnicodeDecodeError:
            raise Problem(number, "not an Intel HEX record: a character that is not "
                                  "ASCII") from None
    return result


def check_file(path):
    check_lines(read_lines(path))


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} FILE.hex", file=sys.stderr)
        return 2
    try:
        check_file(argv[1])
    except Problem as problem:
        print(f"{argv[1]}:{problem}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{argv[1]}: {error.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
