/* Lists the Vexo bridges through the C interface, opens the first, and tells what it found. */
#include <stdio.h>

#include <vexolib/vexolib.h>

int main(void) {
  vexo_bridge_list* list = NULL;
  vexo_bridge* bridge = NULL;
  size_t count = 0;
  vexo_status status = vexo_list_bridges(NULL, 1, &list);
  if (status != VEXO_OK || vexo_bridge_list_count(list, &count) != VEXO_OK) {
    printf("vexo_list_bridges: %s\n", vexo_status_text(status));
    return 1;
  }
  vexo_bridge_list_free(&list);
  status = vexo_bridge_open(NULL, NULL, &bridge);
  printf("%u bridges, open: %s\n", (unsigned)count, vexo_status_text(status));
  if (bridge != NULL) {
    char version[32];
    if (vexo_bridge_firmware_version(bridge, version, sizeof version, NULL) == VEXO_OK) {
      printf("firmware %s\n", version);
    }
    vexo_bridge_close(&bridge);
  }
  return 0;
}
