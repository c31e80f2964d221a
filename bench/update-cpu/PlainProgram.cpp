// The plain loop as a program of its own, so that the programs are held against a program that
// starts, loads its image and ends as they do, measured the same way.
//
//   plain_update_program NODE
#include <syslog.h>

#include <cstdio>
#include <string>

#include "PlainUpdate.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s NODE\n", argv[0]);
    return 2;
  }
  openlog("plain_update_program", 0, LOG_USER);
  const bool updated = UpdateCpu::PlainUpdate(argv[1], UpdateCpu::PlainImage());
  closelog();
  return updated ? 0 : 1;
}
