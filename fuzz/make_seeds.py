#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/. Run from the repository root; the inputs that
fuzzing found and kept sit beside these seeds under names of their own."""
import os
import struct


def record(count_address_type_data):
    body = bytes(count_address_type_data)
    checksum = (-sum(body)) & 0xFF
    return ":" + (body + bytes([checksum])).hex()


def data(address, payload):
    return record([len(payload), address >> 8, address & 0xFF, 0] + list(payload))


def ela(upper):
    return record([2, 0, 0, 4, upper >> 8, upper & 0xFF])


EOF_RECORD = ":00000001FF"


def write(folder, name, content):
    os.makedirs(folder, exist_ok=True)
    mode = "w" if isinstance(content, str) else "wb"
    with open(os.path.join(folder, name), mode) as out:
        out.write(content)


def hex_loader_seeds():
    folder = "fuzz/corpus/hex_loader"
    with open("updater/firmware/tilo_ze.hex") as image:
        head = image.read().splitlines()[:40]
    write(folder, "firmware-head.hex", "\n".join(head + [EOF_RECORD]) + "\n")
    write(folder, "region-edges.hex", "\n".join([
        ela(0), data(0x3FF8, range(16)), data(0x4000, b"\x01\x02"),
        ela(2), data(0x7FF8, range(16)), data(0xFFF8, range(16)), EOF_RECORD]) + "\n")
    write(folder, "crlf-lower-and-upper.hex",
          "\r\n".join([ela(0), data(0x4000, b"\xab\xcd").upper(), "  ", "\t" + data(0x4010, b"\xef"),
                       EOF_RECORD, "not read"]) + "\r\n")
    write(folder, "other-types.hex", "\n".join([
        record([0, 0, 0, 2]), record([4, 0, 0, 3, 0, 0, 0x12, 0x34]), record([4, 0, 0, 5, 0, 0, 0, 0]),
        data(0x4000, b"\x55"), EOF_RECORD]) + "\n")
    write(folder, "extended-address-field-sizes.hex", "\n".join([
        record([1, 0, 0, 4, 2]), data(0x0000, b"\x11"),
        record([4, 0, 0, 4, 0, 0, 0, 1]), data(0x4000, b"\x22"),
        record([5, 0, 0, 4, 0, 0, 0, 0, 1]), record([0, 0, 0, 4])]) + "\n")
    write(folder, "bad-checksum-after-good.hex",
          "\n".join([data(0x4000, b"\x01"), data(0x4001, b"\x02")[:-2] + "00"]) + "\n")
    write(folder, "parse-errors.hex", "\n".join([":", ":0", ":10000000", ":0g000000f0", ":+1"]) + "\n")
    write(folder, "no-colon.hex", "00000001FF\n")


def fuzz_input(*parts):
    return b"".join(parts)


def u8(*values):
    return bytes(v & 0xFF for v in values)


def u16(value):
    return struct.pack("<H", value)


def enumeration_seeds():
    folder = "fuzz/corpus/enumeration"
    # The identifier's index, the interface count, then per interface: the path's choice, the
    # property's choice and its IDs, the fault bits (see enumeration_fuzz.cpp).
    write(folder, "one-vexo.bin", u8(0, 1, 0, 0, 2, 1, 0, 1, 4, 0))
    write(folder, "mouse-then-vexo.bin",
          u8(0, 2) + u8(0, 0, 1, 1, 2, 0) + u8(0, 0, 1, 1, 0, 0))
    write(folder, "raw-odd-length.bin",
          u8(0, 1, 0, 1, 7) + b"V\x00I\x00D\x00_" + u8(0))
    write(folder, "lying-sizes.bin",
          u8(0, 1, 0, 0, 1, 1, 0, 0x18) + u16(3) + u16(7))
    write(folder, "empty-identifier.bin", u8(2, 2) + u8(0, 0, 0, 0x80) + u8(0, 0, 0, 0))
    write(folder, "fuzzed-path.bin", u8(0, 1, 1, 3) + u16(0x41) + u16(0) + u16(0x42) + u8(0, 1, 1, 0, 0))


def target_info_seeds():
    folder = "fuzz/corpus/target_info"
    version = u8(2, 0, 10, 7)
    write(folder, "answers.bin", version + u8(1, 1, 0, 0))
    write(folder, "bootloader-mode.bin", version + u8(0, 5, 1, 0, 0))
    write(folder, "other-answer-code.bin", version + u8(1, 0, 0x33, 0, 0))
    write(folder, "silent.bin", version + u8(1, 1, 0x07))
    write(folder, "refused.bin", version + u8(1, 1, 0x18, 0))
    write(folder, "late-answer.bin", version + u8(1, 1, 0, 1, 0, 2) + u16(20) + u8(1) + u16(10))
    write(folder, "write-never-ends.bin", version + u8(1, 1, 0x80, 1, 0, 0, 0, 0))


if __name__ == "__main__":
    hex_loader_seeds()
    enumeration_seeds()
    target_info_seeds()
