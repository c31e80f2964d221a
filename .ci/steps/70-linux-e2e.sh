#!/usr/bin/env bash
# Linux for its users, end to end without hardware: builds the Debian package, checks that it
# carries the program, the library and the udev rule, unpacks it, and runs the packaged
# TILO_ZE_update through a pseudo-terminal against the emulated bridge as a device node (FUSE, in
# a private mount namespace). Each of the two full updates takes about 47 s of real time.
set -euo pipefail
cd "${CI_ROOT:-$(dirname "$0")/../..}"

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../linux-package.sh"
prepare_package_step libglib2.0-dev

# The library's folder is the multiarch one (lib/x86_64-linux-gnu) for the /usr prefix.
expect_in_package '/usr/bin/TILO_ZE_update' '/usr/lib/udev/rules\.d/70-vexo-bridge\.rules' \
                  '/usr/include/vexolib/VexoDevice\.h' '/usr/lib/([^/]*/)?libVexoLib\.so\.1' \
                  '/usr/lib/([^/]*/)?pkgconfig/vexolib\.pc' '/usr/bin/vexo_glib_monitor'
dpkg-deb --field "$deb" Depends
unpack_linux_package
# The pkg-config file finds the library and headers where the package put them.
pc=$(find "$stage/usr/lib" -name vexolib.pc | head -n 1)
[ "$(pkg-config --variable=includedir "$pc")" -ef "$stage/usr/include" ] ||
  { echo "vexolib.pc does not lead to the packaged headers" >&2; exit 1; }
program="$stage/usr/bin/TILO_ZE_update"
libdir=$(dirname "$(find "$stage/usr/lib" -name 'libVexoLib.so.1' | head -n 1)")

echo "-- emulated node"
cmake -S tools/emulated-node -B build/emulated-node -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/emulated-node -j "$jobs" >/dev/null

echo "-- the packaged program against the emulated device"
monitor=()
[ -x "$stage/usr/bin/vexo_device_monitor" ] && monitor=(--monitor "$stage/usr/bin/vexo_device_monitor")
monitor+=(--glib-monitor "$stage/usr/bin/vexo_glib_monitor")  # GLib is there: checked above
python3 tests/linux/e2e/linux_e2e.py --program "$program" --lib-dir "$libdir" "${monitor[@]}" \
  --tool tools/with-emulated-device --node-binary build/emulated-node/vexo-emulated-node \
  --image updater/firmware/tilo_ze_test_image.hex
