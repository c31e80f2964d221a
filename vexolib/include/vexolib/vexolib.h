/* The C interface of VexoLib, for hosts in C and for other languages' foreign-function layers:
 * the Vexo bridges present with their facts, one bridge opened, its firmware version and run
 * mode, an Intel HEX image loaded and programmed into the Tilo unit behind it with its progress,
 * 64-byte message exchanges, the device object's events as callbacks, and its text.
 *
 * Plain C99, from the same shared library as the C++ interface (libVexoLib.so.1, VexoLib.dll);
 * its names carry the symbol version VEXOLIB_1.1 where the system has symbol versions.
 *
 * Every function below returns a vexo_status (vexo_status_text alone returns text), checks its
 * pointer arguments, never lets a C++ exception out, and writes into a caller's buffer no more
 * than the size it is given. Handles are opaque. A function that fails leaves its outputs as
 * the failure says (a handle output is then NULL).
 *
 * Threads
 *   - vexo_bridge_open makes the calling thread the bridge's thread. Every vexo_bridge_* call
 *     on that handle comes from that thread (another thread gets VEXO_E_WRONG_THREAD), and none
 *     may run while another call on the same handle runs.
 *   - The bridge's callbacks (status, message, notification, progress, run end) run on its
 *     thread, from that thread's message loop: they come only while that thread runs
 *     vexo_run_message_loop, calls vexo_pump_messages, or waits in vexo_bridge_program, which
 *     runs the loop itself. A host without a loop of its own calls vexo_bridge_program and
 *     gets its progress all the same.
 *   - The text sink's diagnostic lines come from the programming run's own thread, one at a
 *     time; its parse-error line from the bridge's thread. A text sink calls no function of
 *     this interface.
 *   - Inside a callback, vexo_bridge_program and vexo_bridge_close are refused
 *     (VEXO_E_IN_CALLBACK): the loop that called the callback would have to wait for itself.
 *     Every other call is allowed there.
 *   - vexo_list_bridges and the vexo_bridge_list_* calls may come from any thread; one list is
 *     used by one thread at a time. The message-loop calls act on the calling thread's loop.
 */
#ifndef VEXOLIB_VEXOLIB_H
#define VEXOLIB_VEXOLIB_H
/* A C header: C's headers and typedefs. NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using) */

#include <stddef.h>
#include <stdint.h>

#include "Export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The identifier of the Vexo bridge among the HID devices (vendor 04D8, product F1C5): what a
 * NULL id stands for. */
#define VEXO_DEFAULT_ID "Vid_04d8&Pid_f1c5"
/* Bytes of one message of an exchange. */
#define VEXO_MESSAGE_SIZE 64

/* How a call went. The library's own codes keep their numbers: the start codes of a run or
 * exchange as they are (1, -2); DeviceLastError's as VEXO_LAST_ERROR_BASE + its code; a
 * programming run's outcome as VEXO_RUN_OUTCOME_BASE + its code; a message exchange's as
 * VEXO_EXCHANGE_OUTCOME_BASE + ReadRequestOutcome's code. Success is VEXO_OK in every family.
 * The codes of this interface itself are -100 and below. */
typedef enum vexo_status {
  VEXO_OK = 0,

  /* Start codes of a programming run or an exchange; nothing was started. */
  VEXO_E_NOT_APPLICATION_MODE = 1, /* the bridge is not attached in its application mode (run
                                      mode 0): it went away, or runs another mode */
  VEXO_E_BUSY = -2,                /* the previous run of the same kind still runs */

  /* Why a bridge could not be opened (DeviceLastError). */
  VEXO_E_QUERY_TIMEOUT = 101,      /* 1: the target query's write or read took over 10 s */
  VEXO_E_OPEN_FAILED = 102,        /* 2: the bridge's path could not be opened */
  VEXO_E_QUERY_WRITE_FAILED = 103, /* 3: the target query's write failed at once */
  VEXO_E_QUERY_READ_FAILED = 104,  /* 4: the target query's read failed at once */
  VEXO_E_UNUSABLE = 106,           /* 6: present, but it did not answer the target query or
                                      runs another mode than its application */

  /* How a programming run ended (its completion is VEXO_OK); vexo_bridge_programming_report
   * tells where and why. */
  VEXO_E_RUN_FAILED = 202,    /* 2: an answer failed, or the bridge was in use as it began */
  VEXO_E_RUN_ABANDONED = 207, /* 7: given up by the device object */

  /* How a message exchange ended (an answer, or a write that went out, is VEXO_OK). */
  VEXO_E_NO_ANSWER = 302, /* 2: the message went out, no answer came within 60 s */
  VEXO_E_NOT_SENT = 303,  /* 3: the message did not go out (the bridge could not be opened,
                             or the write failed) */
  VEXO_E_GIVEN_UP = 304,  /* 4: a blocking call stopped waiting (10 s for a write, 60 s for an
                             exchange) and gave the exchange up */

  /* This interface's own. */
  VEXO_E_INVALID_ARGUMENT = -100, /* a NULL pointer, an empty id or path, a size out of range */
  VEXO_E_BUFFER_TOO_SMALL = -101, /* the caller's buffer is smaller than `needed` says */
  VEXO_E_NO_MEMORY = -102,
  VEXO_E_INTERNAL = -103,         /* an error the library did not foresee */
  VEXO_E_WRONG_THREAD = -104,     /* not the thread that opened the bridge */
  VEXO_E_IN_CALLBACK = -105,      /* refused inside a callback (see Threads) */
  VEXO_E_NOT_FOUND = -106,        /* no HID interface matches the id (or the path) */
  VEXO_E_IN_USE = -107,           /* another program's programming run holds the bridge */
  VEXO_E_BAD_FILE = -108,         /* a line of the HEX text does not load: nothing was loaded;
                                     vexo_bridge_load_problem tells which line and why */
  VEXO_E_CANNOT_READ = -109,      /* the HEX file cannot be opened or read */
  VEXO_E_NO_IMAGE = -110,         /* nothing to program has been loaded (no load, or only
                                     text with nothing for the unit's region): a run would
                                     only erase the unit */
  VEXO_E_NO_RUN = -111            /* no programming run was started on this handle */
} vexo_status;

#define VEXO_LAST_ERROR_BASE 100
#define VEXO_RUN_OUTCOME_BASE 200
#define VEXO_EXCHANGE_OUTCOME_BASE 300

/* A short English text for `status` ("the bridge could not be opened"); never NULL, also for
 * an unknown code. The text is static. */
VEXOLIB_API const char* vexo_status_text(vexo_status status);
/* The library's version (1.1.0). */
VEXOLIB_API vexo_status vexo_version(uint32_t* major, uint32_t* minor, uint32_t* patch);

/* ---- the bridges present ---- */

/* What opening a bridge would meet (vexo_bridge_facts.state). */
typedef enum vexo_bridge_state {
  VEXO_BRIDGE_ATTACHED = 0,       /* answered in application mode: vexo_bridge_open takes it */
  VEXO_BRIDGE_OTHER_RUN_MODE = 1, /* answered in another run mode */
  VEXO_BRIDGE_CANNOT_OPEN = 2,    /* the test open failed */
  VEXO_BRIDGE_IN_USE = 3,         /* another program's run holds it: not touched */
  VEXO_BRIDGE_NO_ANSWER = 4,      /* opened, but no valid target information came */
  VEXO_BRIDGE_NOT_EXAMINED = 5    /* listed without examination */
} vexo_bridge_state;

/* One bridge. The strings belong to its list and live as long as it does; each is "" when the
 * system cannot tell (location, serial_number, hardware_id) or no valid answer came
 * (firmware_version, "A.B.C.D"). */
typedef struct vexo_bridge_facts {
  const char* path;             /* as the system names the interface: vexo_bridge_open's path */
  const char* hardware_id;      /* its first hardware ID */
  const char* location;         /* where it is plugged: the USB port on Linux ("1-4.2") */
  const char* serial_number;    /* the USB serial string */
  const char* firmware_version;
  int32_t state;                /* a vexo_bridge_state */
  int32_t last_error;           /* the DeviceLastError that opening it would leave: 0, 2 or 6 */
  int32_t query_error;          /* for VEXO_BRIDGE_NO_ANSWER: 1 a time-out, 2 an open that
                                   failed, 3 or 4 a write or read that failed at once, 0 an
                                   answer that was no target information */
  int32_t run_mode;             /* from a valid answer; -1 otherwise */
} vexo_bridge_facts;

typedef struct vexo_bridge_list vexo_bridge_list;

/* Every HID interface whose first hardware ID contains `id` (NULL: VEXO_DEFAULT_ID), compared
 * without regard to case, in the system's order. With `examine` non-zero each is examined as
 * vexo_bridge_open would examine it (a test open and the target query: a bridge that does not
 * answer costs up to 20 s); otherwise state is VEXO_BRIDGE_NOT_EXAMINED. An empty list is no
 * error. Free the list with vexo_bridge_list_free. */
VEXOLIB_API vexo_status vexo_list_bridges(const char* id, int examine, vexo_bridge_list** list);
VEXOLIB_API vexo_status vexo_bridge_list_count(const vexo_bridge_list* list, size_t* count);
/* Bridge `index` (from 0; VEXO_E_INVALID_ARGUMENT past the end). */
VEXOLIB_API vexo_status vexo_bridge_list_get(const vexo_bridge_list* list, size_t index,
                                             vexo_bridge_facts* facts);
/* Frees *list and sets it to NULL, so the same variable cannot free it twice. */
VEXOLIB_API vexo_status vexo_bridge_list_free(vexo_bridge_list** list);

/* ---- one bridge ---- */

typedef struct vexo_bridge vexo_bridge;

/* Opens the bridge: the first interface that matches `id` (NULL: VEXO_DEFAULT_ID), or, with
 * `path` not NULL, the one at that path (vexo_bridge_facts.path; still only while it matches
 * `id`). It is test-opened and asked for its firmware version and run mode, and taken only when
 * it answers in application mode; the handle then follows it as it goes and comes back
 * (status callback). Failures: VEXO_E_NOT_FOUND, VEXO_E_IN_USE, VEXO_E_OPEN_FAILED,
 * VEXO_E_UNUSABLE (it did not answer within 20 s, or runs another mode). The calling thread
 * becomes the bridge's thread. */
VEXOLIB_API vexo_status vexo_bridge_open(const char* id, const char* path, vexo_bridge** bridge);
/* Ends the device object (Final) and frees the handle; sets *bridge to NULL, so the same
 * variable cannot close it twice. A programming run still under way is given up: the unit
 * is then erased or half-written. */
VEXOLIB_API vexo_status vexo_bridge_close(vexo_bridge** bridge);

/* The firmware version the bridge reported ("1.0.0.0"), NUL-terminated into `buffer` of
 * `size` bytes. `needed` (may be NULL) receives the size that holds it, NUL included; a buffer
 * smaller than that gets as much as fits, NUL-terminated, and VEXO_E_BUFFER_TOO_SMALL (a NULL
 * buffer with size 0 asks only for the size). It keeps its value when the bridge goes away. */
VEXOLIB_API vexo_status vexo_bridge_firmware_version(vexo_bridge* bridge, char* buffer, size_t size,
                                                     size_t* needed);
/* The run mode of the bridge's last target-information answer: 0 in application mode; -1
 * while the bridge is away. */
VEXOLIB_API vexo_status vexo_bridge_run_mode(vexo_bridge* bridge, int32_t* run_mode);

/* ---- the image ---- */

/* What a load read (every field 0 where it does not apply). */
typedef struct vexo_load_info {
  uint64_t lines;            /* lines read, the bad one included */
  uint64_t bad_line;         /* the line that does not load, from 1; 0 when it loaded */
  uint64_t end_of_file_line; /* the end-of-file record's line; 0 when the text has none */
  uint64_t line_after_end;   /* the first line with text after that record (never read) */
  uint64_t bytes_in_region;  /* image bytes the data records store inside the unit's region */
  uint64_t program_packets;  /* program packets a run of this text alone would send */
} vexo_load_info;

/* Loads Intel HEX text into the bridge's memory image, by the library's rules: one record a
 * line (LF, CR LF or CR), records outside the unit's region skipped, a text without an
 * end-of-file record read to its end. The text is checked whole before the image is touched: a
 * line that does not load gives VEXO_E_BAD_FILE and loads nothing of the text (a line longer
 * than 1024 characters is refused as soon as that is clear). Loads add to what earlier loads
 * stored. `info` may be NULL. Refused with VEXO_E_BUSY while a run of this handle is under
 * way, since the run reads the image as it goes. */
VEXOLIB_API vexo_status vexo_bridge_load_file(vexo_bridge* bridge, const char* path,
                                              vexo_load_info* info);
/* The same for `size` bytes of text at `text`. */
VEXOLIB_API vexo_status vexo_bridge_load_buffer(vexo_bridge* bridge, const char* text, size_t size,
                                                vexo_load_info* info);
/* Why the last load failed, in words ("line 3: \"0G\" is not a hexadecimal number"), as
 * vexo_bridge_firmware_version gives its text; "" after a load that worked. */
VEXOLIB_API vexo_status vexo_bridge_load_problem(vexo_bridge* bridge, char* buffer, size_t size,
                                                 size_t* needed);

/* ---- programming the unit ---- */

/* The run's phases, each reached once and in order. */
enum {
  VEXO_PHASE_NONE = 0,
  VEXO_PHASE_UPDATE_REQUEST = 1, /* the update request, then its 5 s pause */
  VEXO_PHASE_ERASE = 2,          /* the erase, until the unit answers */
  VEXO_PHASE_ERASE_PAUSE = 3,    /* erased: the 5 s pause after it */
  VEXO_PHASE_PROGRAMMING = 4,    /* the program packets */
  VEXO_PHASE_CLOSING = 5         /* the last program complete */
};

/* Where a run stands, as the device object announces it. */
typedef struct vexo_progress {
  int32_t percent;           /* of the unit's packet positions walked, 0 to 100; 100 once
                                the run has completed */
  int32_t phase;             /* a VEXO_PHASE_* */
  uint32_t packets_answered; /* program packets the unit has answered */
  uint32_t packets_in_image; /* program packets the run sends (0 until it has begun) */
} vexo_progress;

/* Called on the bridge's thread each time the progress changes; `progress` lives for the
 * call. */
typedef void (*vexo_progress_callback)(const vexo_progress* progress, void* user);
/* Called once on the bridge's thread when a run started with vexo_bridge_program_start has
 * ended: VEXO_OK, VEXO_E_RUN_FAILED or VEXO_E_RUN_ABANDONED. */
typedef void (*vexo_run_end_callback)(vexo_status outcome, void* user);

/* Programs the loaded image into the unit and returns when the run has ended, running the
 * calling thread's message loop meanwhile (the bridge's callbacks and any others of this
 * thread's loop come during the call). `progress` (may be NULL) gets each change. A run cannot
 * be cancelled, and always ends: each answer of the unit is waited for 8 s at most.
 * VEXO_OK when it completed, VEXO_E_RUN_FAILED or VEXO_E_RUN_ABANDONED when not; before it
 * starts VEXO_E_NO_IMAGE, VEXO_E_NOT_APPLICATION_MODE, VEXO_E_BUSY or VEXO_E_IN_CALLBACK. A
 * quit posted to this thread's loop during the call is posted again when it returns. */
VEXOLIB_API vexo_status vexo_bridge_program(vexo_bridge* bridge, vexo_progress_callback progress,
                                            void* user);
/* Starts the same run and returns at once (VEXO_OK: started). Its progress and its end come
 * from the bridge's thread's message loop, to the callbacks (either may be NULL) and to
 * vexo_bridge_program_poll. `user` must stay valid until the end has been announced. */
VEXOLIB_API vexo_status vexo_bridge_program_start(vexo_bridge* bridge, vexo_progress_callback progress,
                                                  vexo_run_end_callback end, void* user);
/* Whether the last run of this handle has ended (*ended 1, with its outcome in *outcome, as
 * the end callback gets it) or not yet (*ended 0, *outcome untouched). The end is known once
 * the message loop has announced it. VEXO_E_NO_RUN before any run. */
VEXOLIB_API vexo_status vexo_bridge_program_poll(vexo_bridge* bridge, int* ended, vexo_status* outcome);

enum {
  VEXO_STEP_NONE = 0,             /* nothing was sent */
  VEXO_STEP_UPDATE_REQUEST = 1,
  VEXO_STEP_ERASE = 2,
  VEXO_STEP_PROGRAM_PACKET = 3,
  VEXO_STEP_PROGRAM_COMPLETE = 4  /* before a packet after blank positions, or the last */
};
enum {
  VEXO_CAUSE_NONE = 0,          /* it completed, or is under way */
  VEXO_CAUSE_IN_USE = 1,        /* another program's run held the bridge: nothing was sent */
  VEXO_CAUSE_GONE = 2,          /* the bridge went away, or a read failed */
  VEXO_CAUSE_NO_ANSWER = 3,     /* no answer within 8 s */
  VEXO_CAUSE_WRONG_ANSWER = 4,  /* another code, or another address, than the frame's */
  VEXO_CAUSE_ABANDONED = 5      /* the device object gave it up */
};

/* How the last run went: where it stopped and why. Complete once its end has been told. */
typedef struct vexo_programming_report {
  int32_t step;              /* a VEXO_STEP_*: the frame sent last, or about to be sent */
  int32_t cause;             /* a VEXO_CAUSE_* */
  uint32_t packets_answered; /* of packets_in_image */
  uint32_t packets_in_image;
  uint32_t packet;           /* at a packet: its number from 1, and its unit address */
  uint32_t address;
  uint32_t answer_code;      /* a wrong answer: its code (byte 6; 0x15 is the unit's refusal) */
  uint32_t answer_address;   /* and, for a packet, the unit address it echoed */
} vexo_programming_report;

VEXOLIB_API vexo_status vexo_bridge_programming_report(vexo_bridge* bridge,
                                                       vexo_programming_report* report);

/* ---- message exchanges ---- */

/* Sends one message: `size` bytes (0 to VEXO_MESSAGE_SIZE; the rest go out as 0). Blocking
 * (non-zero), it returns once the write has ended: VEXO_OK when it went out, VEXO_E_NOT_SENT,
 * VEXO_E_GIVEN_UP after 10 s. Not blocking, VEXO_OK means started. Either way
 * VEXO_E_NOT_APPLICATION_MODE or VEXO_E_BUSY before it starts. */
VEXOLIB_API vexo_status vexo_bridge_write_request(vexo_bridge* bridge, const uint8_t* message,
                                                  size_t size, int blocking);
/* Sends one message and reads the bridge's answer. Blocking, the answer's VEXO_MESSAGE_SIZE
 * bytes go into `answer` (`answer_size` at least that, else VEXO_E_BUFFER_TOO_SMALL before
 * anything is sent): VEXO_OK, VEXO_E_NO_ANSWER, VEXO_E_NOT_SENT, or VEXO_E_GIVEN_UP after 60 s.
 * Not blocking, `answer` may be NULL: the answer comes to the message callback. */
VEXOLIB_API vexo_status vexo_bridge_read_request(vexo_bridge* bridge, const uint8_t* message,
                                                 size_t size, int blocking, uint8_t* answer,
                                                 size_t answer_size);

/* ---- events, on the bridge's thread from its message loop ---- */

/* The bridge's status: 1 attached in application mode (told twice at an attachment, one tick
 * apart), -1 attached in another run mode, 0 detached. */
typedef void (*vexo_status_callback)(int32_t status, void* user);
/* Each answer of a read request: VEXO_MESSAGE_SIZE bytes, living for the call. */
typedef void (*vexo_message_callback)(const uint8_t* message, size_t size, void* user);
/* Every notification as the device object raises it: source 2 the per-cent, 3 the end of a
 * run started without blocking (code 1 completed, 2 failed, 7 abandoned), 4 the phase, 5 the
 * packets answered. */
typedef void (*vexo_notification_callback)(int32_t source, int32_t code, void* user);

/* Each sets the one callback of its kind (NULL: none); `user` is passed back as given. */
VEXOLIB_API vexo_status vexo_bridge_on_status(vexo_bridge* bridge, vexo_status_callback callback,
                                              void* user);
VEXOLIB_API vexo_status vexo_bridge_on_message(vexo_bridge* bridge, vexo_message_callback callback,
                                               void* user);
VEXOLIB_API vexo_status vexo_bridge_on_notification(vexo_bridge* bridge,
                                                    vexo_notification_callback callback, void* user);

/* ---- the device object's text ---- */

enum {
  VEXO_TEXT_PARSE_ERROR = 0, /* the loader's line about a record it could not read (rare here:
                                the check before a load names a bad line itself, so this comes
                                only for a file that changed between the check and the load) */
  VEXO_TEXT_DIAGNOSTIC = 1   /* a line of the programming run ("\nUPDATE STARTED\n", "0x2000\n") */
};
/* `text` is NUL-terminated and `length` bytes long; it lives for the call. */
typedef void (*vexo_text_callback)(int32_t kind, const char* text, size_t length, void* user);
/* Gives this bridge's text to `callback` instead of standard output and the debugger channel
 * (NULL: back to those). A run keeps the sink it started with, so `user` must stay valid until
 * that run has ended. */
VEXOLIB_API vexo_status vexo_bridge_set_text_sink(vexo_bridge* bridge, vexo_text_callback callback,
                                                  void* user);

/* ---- the calling thread's message loop ---- */

/* Dispatches this thread's messages, timers and the callbacks of the bridges it opened until
 * vexo_post_quit on this thread; *exit_code (may be NULL) gets the quit's code. */
VEXOLIB_API vexo_status vexo_run_message_loop(int* exit_code);
/* Dispatches what is due now and returns at once; *quit (may be NULL) is 1 when it met a
 * posted quit. */
VEXOLIB_API vexo_status vexo_pump_messages(int* quit);
/* Makes this thread's loop end once the messages posted before are dispatched. */
VEXOLIB_API vexo_status vexo_post_quit(int exit_code);
/* Lets this thread's timers (the bridges' 100 ms update timers among them) tick up to
 * `tolerance_ms` late, so that the loop wakes once for several: a host that draws its progress
 * every 250 ms and allows 150 wakes 4 times a second, not 14. The callbacks come as late as the
 * ticks. 0, the default, ticks each when due; no effect on Windows. */
VEXOLIB_API vexo_status vexo_set_timer_tolerance(uint32_t tolerance_ms);

#ifdef __cplusplus
}
#endif

/* NOLINTEND(modernize-deprecated-headers,modernize-use-using) */
#endif /* VEXOLIB_VEXOLIB_H */
