"""The package without a device: its codes are the C interface's, its words are the library's."""
import os
import re

import vexolib
from conftest import ROOT

HEADER = os.path.join(ROOT, "vexolib", "include", "vexolib", "vexolib.h")


def header_enum(name):
    text = re.sub(r"/\*.*?\*/", " ", open(HEADER).read(), flags=re.S)
    body = re.search(r"typedef enum %s \{(.*?)\} %s;" % (name, name), text, re.S).group(1)
    return {m.group(1): int(m.group(2)) for m in re.finditer(r"(\w+)\s*=\s*(-?\d+)", body)}


def test_the_status_codes_are_the_headers():
    assert {"VEXO_" + ("" if s.name == "OK" else "E_") + s.name: int(s) for s in vexolib.Status} == \
        header_enum("vexo_status")


def test_the_bridge_states_are_the_headers():
    assert {"VEXO_BRIDGE_" + s.name: int(s) for s in vexolib.BridgeState} == header_enum("vexo_bridge_state")


def test_an_error_carries_its_code_and_the_librarys_words():
    error = vexolib.VexoError(102, "at /dev/hidraw2")
    assert error.status is vexolib.Status.OPEN_FAILED
    assert str(error) == "the bridge could not be opened (VEXO_E_OPEN_FAILED): at /dev/hidraw2"
    assert str(vexolib.VexoError(12345)) == "unknown status (12345)"

