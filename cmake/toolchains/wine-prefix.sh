#!/bin/sh
# Creates the Wine prefix PREFIX once: a 64-bit prefix with the null graphics driver, under
# which windows, window subclassing and device notifications work without a display.
# Safe to call from parallel runs: the first creates, the others wait for it.
set -e
prefix="$1"
# Made, and made for the Wine installed now: once Debian's wine32 is installed, `wine` starts
# every program through its 32-bit loader, which cannot start in a prefix made without it
# ("could not load kernel32.dll"); such a prefix is made again.
ready() {
  [ -f "$prefix/.vexo-prefix-ready" ] || return 1
  [ ! -x /usr/lib/wine/wine ] || [ -f "$prefix/drive_c/windows/syswow64/kernel32.dll" ]
}
ready && exit 0
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
ready && exit 0
rm -rf --one-file-system "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY
setarch "$(uname -m)" --addr-no-randomize wineboot --init >/dev/null 2>&1
setarch "$(uname -m)" --addr-no-randomize wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# The server that the creation started ends a few seconds after it; waiting for it writes the
# registry to disk and lets wine-session.sh start its own persistent server next.
wineserver --wait
touch "$prefix/.vexo-prefix-ready"
