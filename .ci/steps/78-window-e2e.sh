#!/usr/bin/env bash
# TILO_ZE_updater, the update in a window, for its users on both systems, end to end without
# hardware (tests/window/e2e/window_e2e.py): the Debian package must carry the GTK 4 program
# with its desktop entry and icon, and the Windows ZIP the Win32 program as a windowed one; then
# each meets the emulated bridge as a person meets it: the packaged program under Xvfb through
# the accessibility tree, the unpacked .exe under Wine on an Xvfb through window messages. A
# whole update (about 47 s) runs beside the short cases, and both systems run at the same time.
# The screenshots of the four steps are kept in build/linux-e2e/screenshots and
# build/windows/screenshots.
set -euo pipefail
cd "${CI_ROOT:-$(dirname "$0")/../..}"

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../linux-package.sh"
prepare_package_step libgtk-4-dev xvfb xdotool imagemagick dbus at-spi2-core python3-pyatspi \
  gir1.2-atspi-2.0 libglib2.0-bin desktop-file-utils g++-mingw-w64-x86-64-posix wine wine64
expect_in_package '/usr/bin/TILO_ZE_updater' '/usr/share/applications/org\.tiloze\.Updater\.desktop' \
                  '/usr/share/icons/hicolor/scalable/apps/org\.tiloze\.Updater\.svg'
unpack_linux_package
desktop-file-validate "$stage/usr/share/applications/org.tiloze.Updater.desktop"
libdir=$(dirname "$(find "$stage/usr/lib" -name 'libVexoLib.so.1' | head -n 1)")

# The Windows build of 50-windows.sh, or made here when that step has not run.
windows="$PWD/build/windows"
cmake --preset windows -DVEXO_ALLOW_TEST_IMAGE=ON >/dev/null
cmake --build --preset windows >/dev/null
rm -f "$windows"/TILO_ZE_update-*-win64*.zip
cpack --preset windows >/dev/null
zip=$(echo "$windows"/TILO_ZE_update-*-win64*.zip)
(cd "$stage" && cmake -E tar xf "$zip")
exe="$stage/$(basename "$zip" .zip)/bin/TILO_ZE_updater.exe"
[ -f "$exe" ] || { echo "the ZIP lacks bin/TILO_ZE_updater.exe" >&2; exit 1; }
# grep reads to the end (no -q): an objdump cut off by a closed pipe would fail the pipeline.
x86_64-w64-mingw32-objdump -p "$exe" | grep 'Subsystem.*(Windows GUI)' >/dev/null ||
  { echo "TILO_ZE_updater.exe is no windowed program" >&2; exit 1; }

cmake -S tools/emulated-node -B build/emulated-node -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/emulated-node >/dev/null

common=(--tool tools/with-emulated-device --node-binary build/emulated-node/vexo-emulated-node
        --image updater/firmware/tilo_ze_test_image.hex)
rm -rf build/linux-e2e/screenshots "$windows/screenshots"
python3 tests/window/e2e/window_e2e.py --system linux --program "$stage/usr/bin/TILO_ZE_updater" \
  --lib-dir "$libdir" --shots build/linux-e2e/screenshots "${common[@]}" >"$stage/linux.log" 2>&1 &
linux=$!
wine_status=0
python3 tests/window/e2e/window_e2e.py --system wine --program "$exe" \
  --driver "$windows/tests/window/window_driver.exe" --wine-prefix "$windows/window-e2e-prefix" \
  --shots "$windows/screenshots" "${common[@]}" || wine_status=$?
linux_status=0
wait "$linux" || linux_status=$?
cat "$stage/linux.log"
[ "$linux_status" -eq 0 ] && [ "$wine_status" -eq 0 ]
ls build/linux-e2e/screenshots "$windows/screenshots"
