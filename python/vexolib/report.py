"""How a programming run went: where it stopped and why."""
import dataclasses
import enum


class Step(enum.IntEnum):
    NONE = 0
    UPDATE_REQUEST = 1
    ERASE = 2
    PROGRAM_PACKET = 3
    PROGRAM_COMPLETE = 4


class Cause(enum.IntEnum):
    NONE = 0
    IN_USE = 1
    GONE = 2
    NO_ANSWER = 3
    WRONG_ANSWER = 4
    ABANDONED = 5


_CAUSES = {Cause.IN_USE: "another program's update held the bridge", Cause.GONE: "the bridge went away",
           Cause.NO_ANSWER: "no answer within 8 s", Cause.WRONG_ANSWER: "the unit answered otherwise",
           Cause.ABANDONED: "the run was given up"}


@dataclasses.dataclass(frozen=True)
class ProgrammingReport:
    step: Step
    cause: Cause
    packets_answered: int
    packets_in_image: int
    packet: int          # at a packet: its number from 1
    address: int         # and its unit address
    answer_code: int     # a wrong answer's code (0x15: the unit refused)
    answer_address: int  # and the address it echoed

    def describe(self):
        """Where the run stopped and why, in words.

        >>> ProgrammingReport(Step.PROGRAM_PACKET, Cause.GONE, 200, 725, 201, 0x3450, 0, 0).describe()
        'stopped at packet 201 of 725 (unit address 0x3450): the bridge went away'
        """
        if self.cause == Cause.NONE:
            return "completed"
        if self.step == Step.PROGRAM_PACKET:
            where = "packet %d of %d (unit address 0x%X)" % (self.packet, self.packets_in_image, self.address)
        else:
            where = self.step.name.lower().replace("_", " ")
        return "stopped at %s: %s" % (where, _CAUSES[self.cause])
