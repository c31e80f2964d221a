#!/usr/bin/env bash
# vexo_replug.sh COMMAND...: runs inside tools/with-emulated-device. COMMAND (vexo monitor)
# runs in the foreground as this shell's own process, while the bridge is taken away as the
# kernel does when it is unplugged (its sysfs entry and its node go), plugged back in (the entry
# comes back, the node appears whole), and then COMMAND is sent Ctrl-C's signal.
set -euo pipefail
link=/sys/class/hidraw/hidraw2
saved=$(readlink "$link")
{
  sleep 1.5
  umount -l /dev/hidraw2
  rm "$link" /dev/hidraw2
  sleep 1.5
  ln -s "$saved" "$link"
  ln -s "$VEXO_EMULATED_NODE" /dev/.hidraw2
  mv -T /dev/.hidraw2 /dev/hidraw2
  sleep 1.5
  kill -INT $$  # this shell's process: COMMAND, once it has replaced the shell
} &
exec "$@"
