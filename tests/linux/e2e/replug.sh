#!/usr/bin/env bash
# Runs inside tools/with-emulated-device: starts a windowed host (the device monitor), takes the
# bridge away as the kernel does when it is unplugged (its sysfs entry and its node go), then
# plugs it back in (the entry comes back, the node appears whole), then ends the host.
set -euo pipefail
monitor=$1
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
  echo
} | "$monitor"
