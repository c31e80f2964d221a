"""The bridges present, with what opening each would meet."""
import ctypes
import dataclasses
import enum
from typing import List, Optional

from . import _native
from .errors import check


class BridgeState(enum.IntEnum):
    """vexo_bridge_state."""
    ATTACHED = 0        # answered in application mode: Bridge.open takes it
    OTHER_RUN_MODE = 1  # answered in another run mode
    CANNOT_OPEN = 2     # the test open failed
    IN_USE = 3          # another program's programming run holds it
    NO_ANSWER = 4       # opened, but no valid target information came
    NOT_EXAMINED = 5    # listed with examine=False


@dataclasses.dataclass(frozen=True)
class BridgeFacts:
    """One bridge as the system lists it and, examined, as it answered."""
    path: str
    hardware_id: str
    location: Optional[str]        # the USB port ("1-4.2"); None when the system cannot tell
    serial_number: Optional[str]
    state: BridgeState
    firmware_version: Optional[str]  # "A.B.C.D", None without a valid answer
    run_mode: Optional[int]
    last_error: int                # the DeviceLastError opening it would leave: 0, 2 or 6
    query_error: int               # NO_ANSWER: 1 a time-out, 2, 3 or 4 an open, write or read


def _text(value):
    return value.decode(errors="replace") if value else ""


def list_bridges(id: str = _native.DEFAULT_ID, examine: bool = True) -> List[BridgeFacts]:
    """Every HID interface whose first hardware ID contains `id`, in the system's order, each
    examined as Bridge.open would examine it (a bridge that does not answer costs up to 20 s)
    unless `examine` is false.

    >>> [(b.path, b.state.name, b.firmware_version) for b in list_bridges()]
    [('/dev/hidraw2', 'ATTACHED', '1.0.0.0')]
    """
    handle = ctypes.c_void_p()
    check(_native.lib.vexo_list_bridges(id.encode(), 1 if examine else 0, ctypes.byref(handle)))
    try:
        count = ctypes.c_size_t()
        check(_native.lib.vexo_bridge_list_count(handle, ctypes.byref(count)))
        bridges = []
        for index in range(count.value):
            facts = _native.BridgeFactsC()
            check(_native.lib.vexo_bridge_list_get(handle, index, ctypes.byref(facts)))
            bridges.append(BridgeFacts(
                path=_text(facts.path), hardware_id=_text(facts.hardware_id),
                location=_text(facts.location) or None, serial_number=_text(facts.serial_number) or None,
                state=BridgeState(facts.state), firmware_version=_text(facts.firmware_version) or None,
                run_mode=None if facts.run_mode < 0 else facts.run_mode, last_error=facts.last_error,
                query_error=facts.query_error))
        return bridges
    finally:
        _native.lib.vexo_bridge_list_free(ctypes.byref(handle))
