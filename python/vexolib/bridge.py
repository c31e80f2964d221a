"""One bridge, opened: its facts, an image flashed into the Tilo unit behind it, messages."""
import ctypes
import os
import threading
from typing import Callable, Iterable, Optional, Union

from . import _native
from .errors import HexFileError, RunFailed, Status, VexoError, check
from .report import Cause, ProgrammingReport, Step

lib = _native.lib

Progress = Callable[[int, int], None]


class Bridge:
    """A Vexo bridge opened by the library, with the device object's lifetime: use it in a
    `with` block (or call close), on the thread that opened it.

    >>> with Bridge.open() as bridge:
    ...     bridge.firmware_version, bridge.run_mode
    ('1.0.0.0', 0)
    """

    def __init__(self, handle):
        self._handle = handle
        self._thread = threading.get_ident()

    @classmethod
    def open(cls, path: Optional[str] = None, id: str = _native.DEFAULT_ID) -> "Bridge":
        """The first bridge that matches `id`, or the one at `path` (BridgeFacts.path), when it
        answers in its application mode; VexoError otherwise (Status.NOT_FOUND, IN_USE,
        OPEN_FAILED, UNUSABLE).

        >>> Bridge.open(path="/dev/hidraw9")
        Traceback (most recent call last):
          ...
        vexolib.VexoError: no bridge found (VEXO_E_NOT_FOUND)
        """
        handle = ctypes.c_void_p()
        check(lib.vexo_bridge_open(id.encode(), None if path is None else os.fsencode(path),
                                   ctypes.byref(handle)))
        return cls(handle)

    def close(self):
        """Ends the device object (Final) and lets the bridge go; again is nothing."""
        if self._handle is not None and self._handle.value is not None:
            check(lib.vexo_bridge_close(ctypes.byref(self._handle)))
        self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        # Only the opening thread may close it; elsewhere it is left to the process's end.
        if getattr(self, "_handle", None) is not None and threading.get_ident() == self._thread:
            try:
                self.close()
            except Exception:
                pass

    def _live(self):
        if self._handle is None:
            raise VexoError(Status.INVALID_ARGUMENT, "the bridge is closed")
        return self._handle

    @property
    def firmware_version(self) -> str:
        """The version the bridge reported ("1.0.0.0")."""
        return _text_of(lambda buffer, size, needed: lib.vexo_bridge_firmware_version(
            self._live(), buffer, size, needed))

    @property
    def run_mode(self) -> int:
        """The run mode of the bridge's last answer: 0 in application mode, -1 while it is away."""
        mode = ctypes.c_int32()
        check(lib.vexo_bridge_run_mode(self._live(), ctypes.byref(mode)))
        return mode.value

    def load(self, path_or_lines: Union[str, os.PathLike, bytes, Iterable[str]]):
        """Loads Intel HEX into the bridge's memory image: a file's path, the text as bytes, or
        its lines. The text is checked whole first: a line that does not load raises HexFileError
        with its number, and nothing of it is loaded. Returns the number of program packets a
        run of it sends."""
        info = _native.LoadInfoC()
        if isinstance(path_or_lines, (str, os.PathLike)):
            status = lib.vexo_bridge_load_file(self._live(), os.fsencode(path_or_lines), ctypes.byref(info))
        else:
            text = path_or_lines if isinstance(path_or_lines, (bytes, bytearray)) else \
                "".join(line + "\n" for line in path_or_lines).encode("ascii", errors="replace")
            status = lib.vexo_bridge_load_buffer(self._live(), bytes(text), len(text), ctypes.byref(info))
        if status in (Status.BAD_FILE, Status.CANNOT_READ):
            problem = _text_of(lambda buffer, size, needed: lib.vexo_bridge_load_problem(
                self._live(), buffer, size, needed))
            raise HexFileError(status, info.bad_line, problem)
        check(status)
        return info.program_packets

    def program(self, progress: Optional[Progress] = None):
        """Programs the loaded image into the unit; returns when the run has ended, which is
        certain (each answer is waited for 8 s at most) and cannot be hastened. `progress` is
        called with the per-cent (0 to 100) and the phase (1 update request, 2 erase, 3 the pause
        after it, 4 program packets, 5 closing) as they change. RunFailed when the run did not
        complete. An exception of `progress`, a KeyboardInterrupt too, is raised once the run has
        ended."""
        raised = []
        last = [None]

        def told(p, _user):
            now = (p.contents.percent, p.contents.phase)
            # The library tells the packets answered too; these two are what is passed on.
            if raised or now == last[0]:
                return
            last[0] = now
            try:
                if progress is not None:
                    progress(*now)
            except BaseException as e:  # the run goes on whatever happens here
                raised.append(e)

        trampoline = _native.PROGRESS_CALLBACK(told)
        status = lib.vexo_bridge_program(self._live(), trampoline, None)
        if raised:
            raise raised[0]
        if status in (Status.RUN_FAILED, Status.RUN_ABANDONED):
            raise RunFailed(status, self.report)
        check(status)

    def flash(self, path_or_lines, progress: Optional[Progress] = None):
        """load, then program: a HEX file (or its lines) into the unit behind the bridge."""
        self.load(path_or_lines)
        self.program(progress)

    @property
    def report(self) -> ProgrammingReport:
        """How the last programming run went."""
        r = _native.ReportC()
        check(lib.vexo_bridge_programming_report(self._live(), ctypes.byref(r)))
        return ProgrammingReport(Step(r.step), Cause(r.cause), r.packets_answered, r.packets_in_image, r.packet,
                                 r.address, r.answer_code, r.answer_address)

    def exchange(self, message: bytes) -> bytes:
        """Sends a message of up to 64 bytes (the rest go out as 0) and returns the bridge's
        64-byte answer; VexoError (NO_ANSWER after 60 s, NOT_SENT, ...) without one.

        >>> with Bridge.open() as bridge:
        ...     bridge.exchange(bytes([0x99, 0x01, 0x02]))[:4]
        b'\\x99\\x01\\x02\\x00'
        """
        message = bytes(message)
        if len(message) > _native.MESSAGE_SIZE:
            raise ValueError("a message has at most %d bytes, not %d" % (_native.MESSAGE_SIZE, len(message)))
        answer = ctypes.create_string_buffer(_native.MESSAGE_SIZE)
        check(lib.vexo_bridge_read_request(self._live(), message, len(message), 1, answer, len(answer)))
        return answer.raw

    def write(self, message: bytes):
        """Sends a message of up to 64 bytes without reading an answer."""
        message = bytes(message)
        if len(message) > _native.MESSAGE_SIZE:
            raise ValueError("a message has at most %d bytes, not %d" % (_native.MESSAGE_SIZE, len(message)))
        check(lib.vexo_bridge_write_request(self._live(), message, len(message), 1))


def _text_of(call):
    """A text the library writes into a buffer: asked for its size, then fetched."""
    needed = ctypes.c_size_t()
    status = call(None, 0, ctypes.byref(needed))
    if status != Status.BUFFER_TOO_SMALL:
        check(status)
    buffer = ctypes.create_string_buffer(needed.value)
    check(call(buffer, len(buffer), ctypes.byref(needed)))
    return buffer.value.decode(errors="replace")
