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
    with open("updater/firmware/tilo_ze_test_image.hex") as image:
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
    # The interface count, then per interface: the path's choice, the property's choice and its
    # IDs, the fault bits (see enumeration_fuzz.cpp).
    write(folder, "one-vexo.bin", u8(1, 0, 0, 2, 1, 0, 1, 4, 0))
    write(folder, "mouse-then-vexo.bin", u8(2) + u8(0, 0, 1, 1, 2, 0) + u8(0, 0, 1, 1, 0, 0))
    write(folder, "raw-odd-length.bin", u8(1, 0, 1, 7) + b"V\x00I\x00D\x00_" + u8(0))
    write(folder, "lying-sizes.bin", u8(1, 0, 0, 1, 1, 0, 0x18) + u16(3) + u16(7))
    write(folder, "gone-then-present.bin", u8(2) + u8(0, 0, 1, 1, 0, 0x80) + u8(0, 0, 1, 1, 0, 0))
    write(folder, "fill-fails.bin", u8(1, 0, 0, 1, 1, 0, 0x60))
    write(folder, "unreadable.bin", u8(1, 0, 0, 1, 1, 0, 0x07))
    write(folder, "fuzzed-path.bin", u8(1, 1, 3) + u16(0x41) + u16(0) + u16(0x42) + u8(0, 1, 1, 0, 0))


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


def u32(value):
    return struct.pack("<I", value)


def answer(payload):
    return u8(len(payload)) + bytes(payload)


def programming_answers_seeds():
    folder = "fuzz/corpus/programming_answers"
    # The image: the record count, then per record its length, bytes and byte offset in the
    # region; then the overrides: their count, and per override the frame (counted from 1), the
    # number of answers and each answer as a length and bytes (see programming_answers_fuzz.cpp).
    one_record = u8(0, 3, 0x00, 0x11, 0x22, 0x33) + u32(0)
    head = [0, 0x34, 0x80, 0x5A, 0, 6]
    write(folder, "no-overrides.bin", one_record + u8(0))
    write(folder, "fitting-short-answer.bin", one_record + u8(1, 1, 1) + answer(head + [0x59]))
    write(folder, "silent-erase.bin", one_record + u8(1, 2, 0))
    write(folder, "two-answers-to-the-request.bin",
          one_record + u8(1, 1, 2) + answer(head + [0x59, 0x39]) + answer(head + [0x59, 0x39]))
    write(folder, "long-packet-answer.bin",
          one_record + u8(1, 3, 1) + answer([0, 0x34, 0x80, 0x5A, 0, 0x3F, 0x0A, 0, 0x20, 0, 0]
                                            + [0xEE] * 69))
    write(folder, "wrong-packet-address.bin",
          one_record + u8(1, 3, 1) + answer([0, 0x34, 0x80, 0x5A, 0, 0x3F, 0x0A, 1, 0x20, 0, 0]))
    write(folder, "gaps-and-closing-refused.bin",
          u8(2) + u8(7) + bytes(range(8)) + u32(0) + u8(0, 0x5A) + u32(0x1000)
          + u8(2, 0x2A, 0x28, 1) + u32(0x23FF0) + u8(1, 6, 1) + answer(head + [0x15]))


def exchange_answers_seeds():
    folder = "fuzz/corpus/exchange_answers"
    # The version, read or write, WR_PACKET (its own array of a fuzzed length, or the default
    # one's first bytes), the answer override, the fault bits, the open error, the latencies,
    # the transfer errors and the sentinel of RD_PACKET (see exchange_answers_fuzz.cpp).
    version = u8(3, 1, 4, 1)
    plain = u8(0, 1, 0, 0, 0, 0, 0x5A)  # no faults, no latencies, no errors
    write(folder, "read-echo.bin", version + u8(1, 0) + answer([0x37, 0xAA, 0xBB]) + u8(0) + plain)
    write(folder, "write-short-array.bin", version + u8(0, 1) + answer(range(10)) + u8(0) + plain)
    write(folder, "read-target-info.bin", version + u8(1, 0) + answer([0xCC]) + u8(0) + plain)
    write(folder, "read-tilo-frame.bin",
          version + u8(1, 0) + answer([0x34, 0x80, 0x5A, 0, 6, 0x59, 0x39]) + u8(0) + plain)
    write(folder, "read-long-override.bin",
          version + u8(1, 1) + answer([0x37] * 70) + u8(1, 1) + answer(range(1, 81)) + plain)
    write(folder, "read-two-answers.bin",
          version + u8(1, 0) + answer([0x40]) + u8(1, 2) + answer([0, 1, 2]) + answer([0, 9]) + plain)
    write(folder, "read-no-answer.bin", version + u8(1, 0) + answer([0x41]) + u8(1, 0) + plain)
    write(folder, "read-answer-at-the-wait.bin",
          version + u8(1, 0) + answer([0x42]) + u8(0, 0, 1, 3) + u16(20) + u8(0, 0, 0, 0x5A))
    write(folder, "read-fails-at-once.bin",
          version + u8(1, 0) + answer([0x43] * 64) + u8(0, 0, 1, 0, 0, 0, 5, 0x5A))
    write(folder, "write-never-completes.bin",
          version + u8(0, 0) + answer([0x44]) + u8(0, 0x80, 1, 0, 0, 0, 0, 0, 0x5A))
    write(folder, "read-slow-write.bin",
          version + u8(1, 0) + answer([0x45]) + u8(0, 0, 1, 1) + u16(30) + u8(2) + u16(25)
          + u8(0, 0, 0x5A))


def uevent_seeds():
    folder = "fuzz/corpus/uevent"
    # The parsers' text and key, then per node its uevent and its HID device's (absent, raw, or
    # lines with the key and a listed or fuzzed value), then the seven USB attributes (absent,
    # raw, or a listed number), then per node where its class link leads (0 absolute, 1 relative
    # as the kernel writes it, 2 outside the tree, 3 fuzzed text), as uevent_fuzz.cpp reads them.
    def text(t):
        return answer(t.encode("latin-1"))

    def keyed(piece):  # one line KEY=<listed piece>, ending in a line feed
        return u8(2, 1, 1, 1, piece, 1)

    def keyed_text(t):
        return u8(2, 1, 1, 0) + text(t) + u8(1)

    def listed(index):
        return u8(2, index)

    usb = listed(0) + listed(0) + listed(0) + listed(0) + listed(2) + u8(1) + text("00\n") + listed(3)
    nodes = keyed(0) + keyed(0) + keyed(1) + keyed(0) + keyed_text("hidraw12") + keyed(5)
    write(folder, "usb-and-virtual.bin", text("04d8") + u8(1) + nodes + usb)
    write(folder, "single-interface.bin",
          text(" 10 ") + u8(1) + nodes + listed(0) + listed(0) + listed(0) + listed(0) + listed(1)
          + u8(0, 0))
    write(folder, "unsafe-names.bin",
          text("\t1F\r\n") + u8(0) + text("DEV") + keyed(2) + keyed(0) + keyed(3) + keyed(1)
          + keyed(4) + keyed(2) + usb)
    write(folder, "odd-hid-ids.bin",
          text("123456789") + u8(1) + keyed(0) + keyed(2) + keyed(1) + keyed(3) + keyed(1) + keyed(4)
          + usb)
    write(folder, "raw-files.bin",
          text("HID_ID=1:2:3") + u8(1) + u8(1) + text("DEVNAME=hidraw0") + u8(1)
          + text("HID_ID=3:4d8:f1c5\nHID_ID=0") + u8(0, 0, 0, 0) + u8(1) + text("\x00\x01")
          + u8(1) + text("zz") + u8(1) + text("0100") + u8(1) + text("1d6b"))
    write(folder, "everything-absent.bin", b"")
    good = text("04d8") + u8(1) + nodes + usb
    write(folder, "relative-links.bin", good + u8(1, 1, 1))
    write(folder, "links-outside-the-tree.bin", good + u8(2, 1, 2))
    write(folder, "fuzzed-links.bin",
          good + u8(3) + text("../../devices/virtual/misc/uhid/0005:0001:0002.0003/hidraw/hidraw12")
          + u8(3) + text("/../../../..//./hidraw1/..") + u8(3) + text("hidraw0/device/../../.."))


if __name__ == "__main__":
    hex_loader_seeds()
    enumeration_seeds()
    target_info_seeds()
    programming_answers_seeds()
    exchange_answers_seeds()
    uevent_seeds()
