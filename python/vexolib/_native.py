"""The shared library and the C interface's declarations (<vexolib/vexolib.h>), for ctypes.

The library is looked for, in this order: the file the environment variable VEXOLIB_LIBRARY
names; beside this package; where `cmake --install` and the Debian package put it, relative
to this package (_installed.py, written at install); the system loader's own path.
"""
import ctypes
import os
import sys

if sys.platform == "win32":
    LIBRARY_NAME = "VexoLib.dll"
else:
    LIBRARY_NAME = "libVexoLib.so.1"

HERE = os.path.dirname(os.path.abspath(__file__))


def _candidates():
    named = os.environ.get("VEXOLIB_LIBRARY")
    if named:
        yield named
        return
    yield os.path.join(HERE, LIBRARY_NAME)
    try:
        from . import _installed
        yield os.path.normpath(os.path.join(HERE, _installed.LIBRARY_DIR, LIBRARY_NAME))
    except ImportError:
        pass
    yield LIBRARY_NAME


def _load():
    tried = []
    for candidate in _candidates():
        if os.path.sep in candidate and not os.path.exists(candidate):
            tried.append(candidate + " (no such file)")
            continue
        try:
            return ctypes.CDLL(candidate)
        except OSError as e:
            tried.append("%s (%s)" % (candidate, e))
    raise ImportError("vexolib: cannot load the VexoLib library; tried " + "; ".join(tried))


lib = _load()

MESSAGE_SIZE = 64
DEFAULT_ID = "Vid_04d8&Pid_f1c5"


class BridgeFactsC(ctypes.Structure):
    _fields_ = [("path", ctypes.c_char_p), ("hardware_id", ctypes.c_char_p), ("location", ctypes.c_char_p),
                ("serial_number", ctypes.c_char_p), ("firmware_version", ctypes.c_char_p),
                ("state", ctypes.c_int32), ("last_error", ctypes.c_int32), ("query_error", ctypes.c_int32),
                ("run_mode", ctypes.c_int32)]


class LoadInfoC(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint64) for name in ("lines", "bad_line", "end_of_file_line", "line_after_end",
                                                     "bytes_in_region", "program_packets")]


class ProgressC(ctypes.Structure):
    _fields_ = [("percent", ctypes.c_int32), ("phase", ctypes.c_int32), ("packets_answered", ctypes.c_uint32),
                ("packets_in_image", ctypes.c_uint32)]


class ReportC(ctypes.Structure):
    _fields_ = [("step", ctypes.c_int32), ("cause", ctypes.c_int32)] + [
        (name, ctypes.c_uint32) for name in ("packets_answered", "packets_in_image", "packet", "address",
                                             "answer_code", "answer_address")]


PROGRESS_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.POINTER(ProgressC), ctypes.c_void_p)
RUN_END_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_void_p)

_bridge = ctypes.c_void_p
_list = ctypes.c_void_p
_status = ctypes.c_int
_size = ctypes.c_size_t
_P = ctypes.POINTER

_PROTOTYPES = {
    "vexo_status_text": (ctypes.c_char_p, [_status]),
    "vexo_version": (_status, [_P(ctypes.c_uint32)] * 3),
    "vexo_list_bridges": (_status, [ctypes.c_char_p, ctypes.c_int, _P(_list)]),
    "vexo_bridge_list_count": (_status, [_list, _P(_size)]),
    "vexo_bridge_list_get": (_status, [_list, _size, _P(BridgeFactsC)]),
    "vexo_bridge_list_free": (_status, [_P(_list)]),
    "vexo_bridge_open": (_status, [ctypes.c_char_p, ctypes.c_char_p, _P(_bridge)]),
    "vexo_bridge_close": (_status, [_P(_bridge)]),
    "vexo_bridge_firmware_version": (_status, [_bridge, ctypes.c_char_p, _size, _P(_size)]),
    "vexo_bridge_run_mode": (_status, [_bridge, _P(ctypes.c_int32)]),
    "vexo_bridge_load_file": (_status, [_bridge, ctypes.c_char_p, _P(LoadInfoC)]),
    "vexo_bridge_load_buffer": (_status, [_bridge, ctypes.c_char_p, _size, _P(LoadInfoC)]),
    "vexo_bridge_load_problem": (_status, [_bridge, ctypes.c_char_p, _size, _P(_size)]),
    "vexo_bridge_program": (_status, [_bridge, PROGRESS_CALLBACK, ctypes.c_void_p]),
    "vexo_bridge_programming_report": (_status, [_bridge, _P(ReportC)]),
    "vexo_bridge_write_request": (_status, [_bridge, ctypes.c_char_p, _size, ctypes.c_int]),
    "vexo_bridge_read_request": (_status, [_bridge, ctypes.c_char_p, _size, ctypes.c_int, ctypes.c_char_p, _size]),
}

for _name, (_result, _arguments) in _PROTOTYPES.items():
    _function = getattr(lib, _name)
    _function.restype = _result
    _function.argtypes = _arguments


def text_of(status):
    """The library's words for a status code."""
    return lib.vexo_status_text(status).decode()
