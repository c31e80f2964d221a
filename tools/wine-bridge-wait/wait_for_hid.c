/* Waits under Wine until Wine presents the emulated bridges:
 *   wait_for_hid.exe TEXT COUNT MILLISECONDS
 *
 * tools/with-emulated-device --wine runs it in the session before the program under test,
 * which would otherwise look while Wine's HID bus may still be bringing the bridge up: with
 * many sessions started at once a program now and then found no device and wrote nothing.
 * It looks where the library looks: the present interfaces of the HID class (SetupAPI), taking
 * each whose first hardware ID contains TEXT (in any letter case) and whose path opens for
 * reading and writing. It looks again every 50 ms until COUNT such interfaces are there
 * (exit 0) or MILLISECONDS have passed (exit 1, with what it saw on standard error). */
#include <windows.h>
#include <setupapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static const GUID kHidInterfaceClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

enum { kLookEveryMs = 50, kTextUnits = 64 };

static int FirstIdContains(HDEVINFO set, SP_DEVINFO_DATA *device, const wchar_t *wanted) {
  wchar_t ids[1024];
  memset(ids, 0, sizeof ids);
  /* Two units short, so that the list ends in NULs whatever the system wrote. */
  if (!SetupDiGetDeviceRegistryPropertyW(set, device, SPDRP_HARDWAREID, NULL, (BYTE *)ids,
                                         sizeof ids - 2 * sizeof ids[0], NULL)) {
    return 0;
  }
  _wcslwr(ids); /* the first string, up to its NUL */
  return wcsstr(ids, wanted) != NULL;
}

static int Opens(const wchar_t *path) {
  HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(handle);
  return 1;
}

/* The interfaces present now that are taken. */
static int Present(const wchar_t *wanted) {
  HDEVINFO set = SetupDiGetClassDevsW(&kHidInterfaceClass, NULL, NULL,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return 0;
  int found = 0;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA iface;
    iface.cbSize = sizeof iface;
    if (!SetupDiEnumDeviceInterfaces(set, NULL, &kHidInterfaceClass, index, &iface)) break;
    union {
      SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
      BYTE bytes[2048];
    } record;
    memset(&record, 0, sizeof record);
    record.detail.cbSize = sizeof record.detail;
    SP_DEVINFO_DATA device;
    device.cbSize = sizeof device;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, &record.detail,
                                          sizeof record - sizeof(wchar_t), NULL, &device)) {
      continue;
    }
    if (FirstIdContains(set, &device, wanted) && Opens(record.detail.DevicePath)) ++found;
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

int main(int argc, char **argv) {
  if (argc != 4 || strlen(argv[1]) >= kTextUnits) {
    fprintf(stderr, "usage: wait_for_hid.exe TEXT COUNT MILLISECONDS\n");
    return 2;
  }
  wchar_t wanted[kTextUnits];
  size_t n = 0;
  for (; argv[1][n] != '\0'; ++n) wanted[n] = (wchar_t)(unsigned char)argv[1][n];
  wanted[n] = L'\0';
  _wcslwr(wanted);
  const int count = atoi(argv[2]);
  const ULONGLONG limit = strtoull(argv[3], NULL, 10);
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const int found = Present(wanted);
    const ULONGLONG waited = GetTickCount64() - start;
    if (found >= count) return 0;
    if (waited >= limit) {
      fprintf(stderr, "%d of %d HID interfaces whose first hardware ID contains %s after %llu ms\n",
              found, count, argv[1], (unsigned long long)waited);
      return 1;
    }
    Sleep(kLookEveryMs);
  }
}
