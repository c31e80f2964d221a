// The codes and times of the device object, each written once: error codes, run states,
// outcome codes, status codes, time-outs and pauses. Tests use the same names.
#pragma once

#include <cstdint>

#include "vexolib/DeviceEvents.h"
#include "vexolib/VexoDevice.h"

namespace VexoLib::codes {

// DevLastErr, read and cleared through DeviceLastError.
enum LastError : std::int32_t {
  kNoError = 0,
  kQueryTimedOut = 1,     // a write or read of the target query did not complete in time
  kCannotOpen = 2,        // the device path could not be opened
  kQueryWriteFailed = 3,  // the target query's write failed at once
  kQueryReadFailed = 4,   // the target query's read failed at once
  kUnusable = 6,          // present but not usable
};

// What the starts of runs return: TiloProgram, WriteRequest and ReadRequest.
enum StartCode : std::int32_t {
  kStarted = 0,               // started; a blocking start: the run ended within its wait
                              // (a blocking TiloProgram: and completed)
  kNotInApplicationMode = 1,  // refused: the run mode is not 0
  kStillRunning = -2,         // refused: the previous run of the kind still runs
  kNotCompleted = -1,         // blocking: the run was abandoned after its wait (a blocking
                              // TiloProgram: or it failed, or there was no image)
};

// applicationState: which kind of run the supervision worker settles next.
enum ApplicationState : std::uint8_t {
  kStateWrite = 0,
  kStateRead = 1,
  kStateProgramming = 2,
  kStateIdle = 255,
};

// Every outcome field holds this once the supervision worker has settled it.
inline constexpr std::uint8_t kSettled = 255;
// Stored by a start, before its busy test: the run is under way.
inline constexpr std::uint8_t kUnderWay = 0;

// WriteRequestThreadResults.
enum WriteOutcome : std::uint8_t {
  kWriteEnded = 1,      // the report went out
  kWriteFailed = 2,     // it did not go out: the device could not be opened, the write
                        // failed at once or did not complete within its wait
  kWriteAbandoned = 3,  // the blocking starter stopped waiting
};

// ReadRequestThreadResults.
// Public too, as ReadRequestOutcome reports them.
enum ReadOutcome : std::uint8_t {
  kReadEnded = kReadAnswered,       // the answer is in rd_buffer
  kAnswerMissing = kReadNoAnswer,   // the request went out, no answer came
  kRequestNotSent = kReadNotSent,   // the request did not go out
  kReadAbandoned = kReadGivenUp,    // the blocking starter stopped waiting
};

// TiloProgramThreadResults.
// The end codes are public too, as the notification of a run's end reports them.
enum ProgrammingOutcome : std::uint8_t {
  kRunRequested = 0,
  kRunCompleted = kProgrammingCompleted,
  kRunFailed = kProgrammingFailed,
  kRunErasing = 5,         // under way: update request and erase
  kRunSendingPackets = 6,  // under way: packets
  kRunAbandoned = kProgrammingAbandoned,  // the blocking caller stopped waiting
};

// The status codes and the notification sources are public: <vexolib/DeviceEvents.h>.

// Time-outs and pauses, in milliseconds.
inline constexpr std::uint32_t kQueryWaitMs = 10000;          // each wait of the target query
inline constexpr std::uint32_t kWriteRequestWaitMs = 10000;   // each wait of a write request
inline constexpr std::uint32_t kReadRequestWaitMs = 60000;    // each wait of a read request
inline constexpr std::uint32_t kAnswerWaitMs = 8000;          // each answer of a programming run
inline constexpr std::uint32_t kBlockingRunWaitMs = 600000;   // a blocking programming run
// How long a start waits for an ended run's thread to return (it has nothing left to do).
inline constexpr std::uint32_t kEndedRunReturnMs = 1000;
inline constexpr std::uint32_t kModePauseMs = 5000;   // after the update request and the erase
inline constexpr std::uint32_t kPacketPauseMs = 50;   // after every packet and program complete
inline constexpr std::uint32_t kWorkerPauseMs = 200;  // the supervision worker's pass
inline constexpr std::uint32_t kTickIntervalMs = 100;  // the update timer

}  // namespace VexoLib::codes
