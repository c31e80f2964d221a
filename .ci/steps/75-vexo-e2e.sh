#!/usr/bin/env bash
# The vexo tool for its users, end to end without hardware: builds the Debian package, checks
# that it carries vexo and its man page beside TILO_ZE_update, unpacks it, and runs the packaged
# vexo against the emulated bridge as a device node (tests/linux/e2e/vexo_e2e.py): list beside
# other HID devices and a second bridge, bad files, the bridge's states, a flash of a generated
# file, a bridge that vanishes during the run, monitor until Ctrl-C, and one full flash of the
# test image on a terminal (about 47 s).
set -euo pipefail
cd "${CI_ROOT:-$(dirname "$0")/../..}"

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../linux-package.sh"
prepare_package_step groff-base

expect_in_package '/usr/bin/vexo' '/usr/bin/TILO_ZE_update' '/usr/share/man/man1/vexo\.1\.gz' \
                  '/usr/include/vexolib/BridgeSurvey\.h' '/usr/include/vexolib/HexFileCheck\.h' \
                  '/usr/share/bash-completion/completions/vexo'
unpack_linux_package
vexo="$stage/usr/bin/vexo"
libdir=$(dirname "$(find "$stage/usr/lib" -name 'libVexoLib.so.1' | head -n 1)")
# The man page is a man page: it renders without warnings.
man_warnings=$(zcat "$stage/usr/share/man/man1/vexo.1.gz" | groff -man -Tutf8 -ww -z 2>&1 || true)
[ -z "$man_warnings" ] || { echo "vexo.1: $man_warnings" >&2; exit 1; }

echo "-- emulated node"
# Made by the Linux step before, or by with-emulated-device at its first use, whichever generator
# that took.
if [ -f build/emulated-node/CMakeCache.txt ]; then
  cmake build/emulated-node >/dev/null
else
  cmake -S tools/emulated-node -B build/emulated-node -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/emulated-node -j "$jobs" >/dev/null

echo "-- the packaged vexo against the emulated device"
python3 tests/linux/e2e/vexo_e2e.py --vexo "$vexo" --lib-dir "$libdir" \
  --tool tools/with-emulated-device --node-binary build/emulated-node/vexo-emulated-node \
  --image updater/firmware/tilo_ze_test_image.hex
