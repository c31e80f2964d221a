"""The library's status codes (<vexolib/vexolib.h>) and the exceptions that carry them."""
import enum

from . import _native


class Status(enum.IntEnum):
    """vexo_status: the library's own codes keep their numbers."""
    OK = 0
    NOT_APPLICATION_MODE = 1
    BUSY = -2
    QUERY_TIMEOUT = 101
    OPEN_FAILED = 102
    QUERY_WRITE_FAILED = 103
    QUERY_READ_FAILED = 104
    UNUSABLE = 106
    RUN_FAILED = 202
    RUN_ABANDONED = 207
    NO_ANSWER = 302
    NOT_SENT = 303
    GIVEN_UP = 304
    INVALID_ARGUMENT = -100
    BUFFER_TOO_SMALL = -101
    NO_MEMORY = -102
    INTERNAL = -103
    WRONG_THREAD = -104
    IN_CALLBACK = -105
    NOT_FOUND = -106
    IN_USE = -107
    BAD_FILE = -108
    CANNOT_READ = -109
    NO_IMAGE = -110
    NO_RUN = -111


class VexoError(Exception):
    """A call of the library that did not succeed; `status` is its code (a Status where the
    code is known), `str()` the library's words for it.

    >>> error = VexoError(-106)
    >>> error.status, error.status.name
    (<Status.NOT_FOUND: -106>, 'NOT_FOUND')
    >>> str(error)
    'no bridge found (VEXO_E_NOT_FOUND)'
    """

    def __init__(self, status, detail=None):
        try:
            self.status = Status(status)
            name = "VEXO_E_" + self.status.name
        except ValueError:
            self.status = status
            name = str(status)
        text = "%s (%s)" % (_native.text_of(status), name)
        super().__init__(text + (": " + detail if detail else ""))


class HexFileError(VexoError):
    """HEX text that does not load: `line` is the bad line's number (0 when the file could not
    be read), `problem` what is wrong with it. Nothing of the text was loaded."""

    def __init__(self, status, line, problem):
        super().__init__(status, problem)
        self.line = line
        self.problem = problem


class RunFailed(VexoError):
    """A programming run that did not complete; `report` tells where and why."""

    def __init__(self, status, report):
        super().__init__(status, report.describe())
        self.report = report


for _error in (VexoError, HexFileError, RunFailed):
    _error.__module__ = "vexolib"


def check(status):
    """Raises VexoError unless `status` is OK."""
    if status != Status.OK:
        raise VexoError(status)
