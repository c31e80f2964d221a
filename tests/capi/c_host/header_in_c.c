/* A host in C99 against the C interface: the header compiles as strict C, every function it
 * declares links from the shared library, each refuses a missing argument with its status, and
 * the bridges present can be listed. Prints "C host: N bridges" and exits 0, or names the call
 * that did not answer as documented and exits 1. */
#include <stdio.h>
#include <string.h>

#include <vexolib/vexolib.h>

/* Calls the C interface in three steps: calls with missing arguments that must be refused, then
   calls that need no bridge, then a listing of the bridges present. A wrong answer is printed and
   counted here instead of ending the run, so the calls after it are still checked. main turns a
   nonzero count into exit status 1. */
static int failures = 0;

static void expect(const char* call, vexo_status got, vexo_status wanted) {
  if (got != wanted) {
    printf("%s gave %d (%s), not %d\n", call, (int)got, vexo_status_text(got), (int)wanted);
    ++failures;
  }
}

/* #call turns the argument into its source text, so a failure is printed as the call was written,
   arguments included, while the call itself runs once. */
#define REFUSED(call) expect(#call, call, VEXO_E_INVALID_ARGUMENT)

int main(void) {
  uint32_t major = 0, minor = 0, patch = 0;
  size_t count = 0, needed = 0;
  int32_t mode = 0;
  int ended = 0;
  vexo_status outcome = VEXO_OK;
  vexo_bridge_facts facts;
  vexo_load_info info;
  vexo_programming_report report;
  uint8_t answer[VEXO_MESSAGE_SIZE];
  char text[16];
  vexo_bridge* bridge = NULL;
  vexo_bridge_list* list = NULL;

  REFUSED(vexo_version(NULL, &minor, &patch));
  REFUSED(vexo_list_bridges(NULL, 0, NULL));
  REFUSED(vexo_list_bridges("", 0, &list));
  REFUSED(vexo_bridge_list_count(NULL, &count));
  REFUSED(vexo_bridge_list_get(NULL, 0, &facts));
  REFUSED(vexo_bridge_list_free(NULL));
  /* Unlike the call above, the address is valid but the list behind it is still NULL, as no
     listing has succeeded yet. Both forms must be refused. */
  REFUSED(vexo_bridge_list_free(&list));
  REFUSED(vexo_bridge_open(NULL, NULL, NULL));
  REFUSED(vexo_bridge_close(NULL));
  REFUSED(vexo_bridge_close(&bridge));
  REFUSED(vexo_bridge_firmware_version(NULL, text, sizeof text, &needed));
  REFUSED(vexo_bridge_run_mode(NULL, &mode));
  REFUSED(vexo_bridge_load_file(NULL, "image.hex", &info));
  REFUSED(vexo_bridge_load_buffer(NULL, ":00000001FF", 11, &info));
  REFUSED(vexo_bridge_load_problem(NULL, text, sizeof text, &needed));
  REFUSED(vexo_bridge_program(NULL, NULL, NULL));
  REFUSED(vexo_bridge_program_start(NULL, NULL, NULL, NULL));
  REFUSED(vexo_bridge_program_poll(NULL, &ended, &outcome));
  REFUSED(vexo_bridge_programming_report(NULL, &report));
  REFUSED(vexo_bridge_write_request(NULL, answer, sizeof answer, 1));
  REFUSED(vexo_bridge_read_request(NULL, answer, sizeof answer, 1, answer, sizeof answer));
  REFUSED(vexo_bridge_on_status(NULL, NULL, NULL));
  REFUSED(vexo_bridge_on_message(NULL, NULL, NULL));
  REFUSED(vexo_bridge_on_notification(NULL, NULL, NULL));
  REFUSED(vexo_bridge_set_text_sink(NULL, NULL, NULL));
  expect("vexo_set_timer_tolerance", vexo_set_timer_tolerance(0), VEXO_OK);
  expect("vexo_pump_messages", vexo_pump_messages(NULL), VEXO_OK);
  /* Posted before the loop below starts, so that the loop finds the quit waiting and returns with
     its code. */
  expect("vexo_post_quit", vexo_post_quit(3), VEXO_OK);
  {
    int code = 0;
    expect("vexo_run_message_loop", vexo_run_message_loop(&code), VEXO_OK);
    if (code != 3) {
      printf("vexo_run_message_loop ended with %d, not the 3 posted\n", code);
      ++failures;
    }
  }

  expect("vexo_version", vexo_version(&major, &minor, &patch), VEXO_OK);
  /* Only the major number is held to a value. Minor and patch may change without failing the check
     and are printed for information. */
  if (major != 1) {
    printf("version %u.%u.%u\n", (unsigned)major, (unsigned)minor, (unsigned)patch);
    ++failures;
  }
  if (strcmp(vexo_status_text(VEXO_E_OPEN_FAILED), "the bridge could not be opened") != 0) {
    printf("the text of VEXO_E_OPEN_FAILED: %s\n", vexo_status_text(VEXO_E_OPEN_FAILED));
    ++failures;
  }
  expect("vexo_list_bridges", vexo_list_bridges(VEXO_DEFAULT_ID, 0, &list), VEXO_OK);
  expect("vexo_bridge_list_count", vexo_bridge_list_count(list, &count), VEXO_OK);
  /* Valid indexes run from 0 to count - 1, so count is the first one past the end. With no bridge
     present count is 0, and index 0 must already be refused. */
  expect("vexo_bridge_list_get past the end", vexo_bridge_list_get(list, count, &facts),
         VEXO_E_INVALID_ARGUMENT);
  expect("vexo_bridge_list_free", vexo_bridge_list_free(&list), VEXO_OK);
  /* The free takes the variable's address so that it can reset it to NULL, which keeps a stale
     pointer out of later calls. */
  if (list != NULL) {
    printf("vexo_bridge_list_free left the list variable set\n");
    ++failures;
  }
  if (failures != 0) return 1;
  printf("C host: %u bridges\n", (unsigned)count);
  return 0;
}
