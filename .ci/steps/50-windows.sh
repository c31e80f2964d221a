#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, then the whole test suite (simulated
# platform) and the smoke tests of the native backend run under Wine, and the ZIP is checked:
# it must hold a TILO_ZE_update.exe that imports system DLLs only (and VexoLib.dll beside it),
# and that program must run the dialogue from the unpacked archive. Then the unpacked programs
# meet the emulated bridge through Wine's own HID stack (tests/windows/e2e/wine_e2e.py): a whole
# update of about 47 s and the short fault cases, and the example windowed host following the
# bridge out and back in.
set -euo pipefail
cd "${CI_ROOT:-$(dirname "$0")/../..}"

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
need_packages g++-mingw-w64-x86-64-posix wine wine64 libfuse3-dev fuse3 pkg-config util-linux python3

build="$PWD/build/windows"
prefix="$build/wine"  # the toolchain file points its Wine runs here
session=cmake/toolchains/wine-session.sh

cmake --preset windows -DVEXO_ALLOW_TEST_IMAGE=ON >/dev/null
cmake --build --preset windows

# Wine stays up for every run below, and goes down on every way out of this script.
trap '"$session" stop "$prefix"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$session" start "$prefix"

ctest --preset windows

rm -f "$build"/TILO_ZE_update-*-win64*.zip
cpack --preset windows >/dev/null
zip=$(echo "$build"/TILO_ZE_update-*-win64*.zip)
unpacked="$build/zip-check"
rm -rf "$unpacked" && mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
root="$unpacked/$(basename "$zip" .zip)"
for file in bin/TILO_ZE_update.exe bin/TILO_ZE_updater.exe bin/VexoLib.dll include/vexolib/VexoDevice.h \
            lib/cmake/VexoLib/VexoLibConfig.cmake bin/vexo.exe share/man/man1/vexo.1; do
  [ -f "$root/$file" ] || { echo "the ZIP lacks $file" >&2; exit 1; }
done

# A system DLL is one that Windows itself provides, which Wine's system folder mirrors.
system32="$prefix/drive_c/windows/system32"
for program in bin/TILO_ZE_update.exe bin/VexoLib.dll bin/vexo.exe bin/TILO_ZE_updater.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$root/$program" | awk '/DLL Name:/ {print $3}'); do
    if [ "$dll" = VexoLib.dll ] && [ "$program" != bin/VexoLib.dll ]; then continue; fi
    if [ -z "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      echo "$program imports $dll, which is not a system DLL" >&2
      exit 1
    fi
  done
done

cmake -DEMULATOR="cmake/toolchains/wine-run.sh;$prefix" -DPROGRAM="$root/bin/TILO_ZE_update.exe" \
      -P tests/windows/UpdaterDialogue.cmake
echo "ZIP checked: $(basename "$zip")"

# The emulated bridge brings a Wine session of its own; this one is no longer needed.
"$session" stop "$prefix"
[ -c /dev/fuse ] || { echo "no /dev/fuse: the emulated device node cannot be served here" >&2; exit 1; }
cmake -S tools/emulated-node -B build/emulated-node -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/emulated-node >/dev/null
python3 tests/windows/e2e/wine_e2e.py --program "$root/bin/TILO_ZE_update.exe" \
  --monitor "$root/bin/vexo_device_monitor.exe" --vexo "$root/bin/vexo.exe" --tool tools/with-emulated-device \
  --node-binary build/emulated-node/vexo-emulated-node --wine-prefix build/emulated-node/wine-prefix \
  --image updater/firmware/tilo_ze_test_image.hex
