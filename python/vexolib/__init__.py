"""VexoLib for Python: the Vexo bridges, and the Tilo ZE unit behind one of them flashed.

A thin layer of ctypes over the library's C interface (<vexolib/vexolib.h>); nothing to
compile. A bridge's calls come from the thread that opened it.

>>> import vexolib
>>> [b.path for b in vexolib.list_bridges()]
['/dev/hidraw2']
>>> with vexolib.Bridge.open() as bridge:
...     bridge.flash([":0400000001020304F3", ":00000001FF"])
Traceback (most recent call last):
  ...
vexolib.HexFileError: a line of the HEX text does not load (VEXO_E_BAD_FILE): line 1: checksum F3 does not match the record's bytes, which need F2
"""
import ctypes

from . import _native
from ._native import DEFAULT_ID, MESSAGE_SIZE
from .bridge import Bridge
from .errors import HexFileError, RunFailed, Status, VexoError
from .report import Cause, ProgrammingReport, Step
from .survey import BridgeFacts, BridgeState, list_bridges

__all__ = ["Bridge", "BridgeFacts", "BridgeState", "Cause", "DEFAULT_ID", "HexFileError", "MESSAGE_SIZE",
           "ProgrammingReport", "RunFailed", "Status", "Step", "VexoError", "list_bridges", "version"]


def version():
    """The library's version, as (major, minor, patch)."""
    parts = [ctypes.c_uint32() for _ in range(3)]
    _native.lib.vexo_version(*(ctypes.byref(p) for p in parts))
    return tuple(p.value for p in parts)
