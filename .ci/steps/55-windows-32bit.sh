#!/usr/bin/env bash
# The 32-bit Windows build, whose SetupAPI records have other sizes than the 64-bit one's:
# cross-compiled with mingw-w64 (i686), the test suite under Wine's 32-bit side (Debian's
# wine32, from the i386 architecture), then one whole update of the emulated unit by the
# TILO_ZE_update.exe of its unpacked ZIP (tests/windows/e2e/wine_e2e.py).
set -euo pipefail
cd "${CI_ROOT:-$(dirname "$0")/../..}"

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
fi
need_packages g++-mingw-w64-i686-posix wine wine64 wine32:i386 libfuse3-dev fuse3 pkg-config \
  util-linux python3

build="$PWD/build/windows-i686"
prefix="$build/wine"
session=cmake/toolchains/wine-session.sh

cmake --preset windows-i686 -DVEXO_ALLOW_TEST_IMAGE=ON >/dev/null
cmake --build --preset windows-i686

rm -f "$build"/TILO_ZE_update-*-win32*.zip
cpack --preset windows-i686 >/dev/null
zip=$(echo "$build"/TILO_ZE_update-*-win32*.zip)
unpacked="$build/zip-check"
rm -rf "$unpacked" && mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
root="$unpacked/$(basename "$zip" .zip)"
for program in bin/TILO_ZE_update.exe bin/VexoLib.dll bin/TILO_ZE_updater.exe; do
  i686-w64-mingw32-objdump -f "$root/$program" | grep -q 'file format pei-i386' ||
    { echo "$program is no 32-bit program" >&2; exit 1; }
done
# grep reads to the end (no -q): an objdump cut off by a closed pipe would fail the pipeline.
i686-w64-mingw32-objdump -p "$root/bin/TILO_ZE_updater.exe" | grep 'Subsystem.*(Windows GUI)' >/dev/null ||
  { echo "bin/TILO_ZE_updater.exe is no windowed program" >&2; exit 1; }

[ -c /dev/fuse ] || { echo "no /dev/fuse: the emulated device node cannot be served here" >&2; exit 1; }
cmake -S tools/emulated-node -B build/emulated-node -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/emulated-node >/dev/null

# The whole update mostly waits in real time; the suite runs meanwhile, in a Wine session of its
# own (the update's session lives in the emulated bridge's namespace).
e2e_log="$build/e2e.log"
python3 tests/windows/e2e/wine_e2e.py --program "$root/bin/TILO_ZE_update.exe" --only full_update \
  --tool tools/with-emulated-device --node-binary build/emulated-node/vexo-emulated-node \
  --wine-prefix build/emulated-node/wine-prefix --image updater/firmware/tilo_ze_test_image.hex \
  >"$e2e_log" 2>&1 &
e2e=$!

# On every way out the session goes down, and the update is let finish (it ends by itself).
trap '"$session" stop "$prefix"; wait "$e2e" 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$session" start "$prefix"
ctest --preset windows-i686
"$session" stop "$prefix"

e2e_status=0
wait "$e2e" || e2e_status=$?
cat "$e2e_log"
[ "$e2e_status" -eq 0 ] || exit "$e2e_status"
echo "32-bit build checked: $(basename "$zip")"
