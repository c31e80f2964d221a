"""The package end to end: each test runs a small script inside tools/with-emulated-device, the
emulated bridge as a hidraw node, and looks at what it found and at the unit's flash."""
import pytest

from conftest import FEW_PACKETS, few_packets_flash

LIST_AND_OPEN = """
import json, vexolib
bridges = [[b.path, b.state.name, b.firmware_version, b.run_mode, b.serial_number] for b in vexolib.list_bridges()]
with vexolib.Bridge.open(path=vexolib.list_bridges()[-1].path) as bridge:
    opened = [bridge.firmware_version, bridge.run_mode]
print(json.dumps({"bridges": bridges, "opened": opened}))
"""


def test_lists_the_bridges_and_opens_one_by_its_path(emulated):
    found = emulated.run(LIST_AND_OPEN, ["--bridges", "2"]).found()
    assert found["bridges"] == [["/dev/hidraw2", "ATTACHED", "1.0.0.0", 0, "VX0001"],
                                ["/dev/hidraw4", "ATTACHED", "1.0.0.0", 0, "VX0002"]]
    assert found["opened"] == ["1.0.0.0", 0]


OPEN_REFUSED = """
import json, vexolib
bridges = [[b.state.name, b.last_error, b.firmware_version, b.run_mode] for b in vexolib.list_bridges()]
try:
    vexolib.Bridge.open()
    print(json.dumps({"bridges": bridges, "error": None}))
except vexolib.VexoError as e:
    print(json.dumps({"bridges": bridges, "error": e.status.name, "text": str(e)}))
"""


@pytest.mark.parametrize("options, bridges, error", [
    (["--no-vexo"], [], "NOT_FOUND"),
    (["--refuse-open"], [["CANNOT_OPEN", 2, None, None]], "OPEN_FAILED"),
    (["--run-mode", "1", "--version", "2.3.4.5"], [["OTHER_RUN_MODE", 6, "2.3.4.5", 1]], "UNUSABLE"),
], ids=["no bridge", "refuses to open", "another run mode"])
def test_a_bridge_that_cannot_be_opened_raises_with_the_librarys_code(emulated, options, bridges, error):
    found = emulated.run(OPEN_REFUSED, options).found()
    assert found["bridges"] == bridges
    assert found["error"] == error


FLASH = """
import json, sys, vexolib
seen = []
with vexolib.Bridge.open() as bridge:
    bridge.flash(sys.argv[1], progress=lambda percent, phase: seen.append([percent, phase]))
    report = bridge.report
print(json.dumps({"progress": seen, "answered": report.packets_answered, "cause": report.cause.name}))
"""


def test_flashes_a_file_with_its_progress(emulated, hex_file):
    found = emulated.run(FLASH, args=[hex_file]).found()
    phases = [phase for _, phase in found["progress"]]
    assert sorted(set(phases)) == [1, 2, 3, 4, 5] and phases == sorted(phases), "each phase, in order"
    percents = [percent for percent, _ in found["progress"]]
    assert percents == sorted(percents) and percents[0] == 0 and percents[-1] == 100
    assert len(found["progress"]) == len({tuple(p) for p in found["progress"]}), "each change once"
    assert found["answered"] == 3 and found["cause"] == "NONE"
    assert emulated.flash() == few_packets_flash()
    lines = emulated.debug_lines()
    assert lines[0] == "UPDATE STARTED" and lines[-1] == "UPDATE COMPLETED"


FLASH_FAILS = """
import json, sys, vexolib
with vexolib.Bridge.open() as bridge:
    try:
        bridge.flash(sys.argv[1:])
        print(json.dumps({"error": None}))
    except vexolib.RunFailed as e:
        r = e.report
        print(json.dumps({"error": e.status.name, "step": r.step.name, "cause": r.cause.name, "packet": r.packet,
                          "text": str(e)}))
"""


def test_a_unit_that_vanishes_raises_run_failed_with_where_and_why(emulated):
    # Frames: the update request, the erase, packet 1, a program complete before packet 2.
    found = emulated.run(FLASH_FAILS, ["--vanish-after-frames", "4"], args=FEW_PACKETS).found()
    assert found["error"] == "RUN_FAILED"
    assert (found["step"], found["cause"], found["packet"]) == ("PROGRAM_PACKET", "GONE", 2)
    assert found["text"].endswith("stopped at packet 2 of 3 (unit address 0x47EA): the bridge went away")


BAD_FILES = """
import json, sys, vexolib
with vexolib.Bridge.open() as bridge:
    errors = []
    for text in ([":10400000" + "00" * 16 + "B0", "not a record", ":00000001FF"], sys.argv[1]):
        try:
            bridge.load(text)
            errors.append(None)
        except vexolib.HexFileError as e:
            errors.append([e.status.name, e.line, e.problem])
    try:
        bridge.program()
    except vexolib.VexoError as e:
        errors.append(e.status.name)
print(json.dumps(errors))
"""


def test_a_bad_file_raises_with_its_line_and_nothing_is_sent(emulated, tmp_path):
    found = emulated.run(BAD_FILES, args=[str(tmp_path / "missing.hex")]).found()
    assert found == [["BAD_FILE", 2, "line 2: the line does not begin with ':'"],
                     ["CANNOT_READ", 0, "the file cannot be opened"], "NO_IMAGE"]
    assert emulated.debug_lines() == [], "no run began"


EXCHANGE = """
import json, threading, vexolib


def elsewhere(bridge, statuses):
    try:
        bridge.exchange(b"\\x01")
    except vexolib.VexoError as e:
        statuses.append(e.status.name)


with vexolib.Bridge.open() as bridge:
    answer = bridge.exchange(bytes([0x99, 0x01, 0x02]))
    other = []
    thread = threading.Thread(target=elsewhere, args=(bridge, other))
    thread.start()
    thread.join()
    try:
        bridge.exchange(bytes(65))
        long = None
    except ValueError as e:
        long = str(e)
try:
    bridge.firmware_version
    closed = None
except vexolib.VexoError as e:
    closed = str(e)
print(json.dumps({"answer": answer.hex(), "other": other, "long": long, "closed": closed}))
"""


def test_exchanges_a_message_on_the_thread_that_opened_the_bridge(emulated):
    found = emulated.run(EXCHANGE).found()
    assert found["answer"] == "990102" + "00" * 61, "the bridge echoes the message"
    assert found["other"] == ["WRONG_THREAD"]
    assert found["long"] == "a message has at most 64 bytes, not 65"
    assert found["closed"].endswith("the bridge is closed"), "the with block closed it"


DOCTESTS = """
import doctest, sys, vexolib, vexolib.bridge, vexolib.errors, vexolib.report, vexolib.survey
failed = sum(doctest.testmod(m, optionflags=doctest.ELLIPSIS).failed
             for m in (vexolib, vexolib.bridge, vexolib.errors, vexolib.report, vexolib.survey))
print('{"failed": %d}' % failed)
"""


def test_the_docstrings_examples_run(emulated):
    run = emulated.run(DOCTESTS)
    assert run.found() == {"failed": 0}, run.out
