#!/bin/sh
# Runs a program of the Windows build under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# The build tree's own prefix, no display, no messages from Wine itself, and no crash
# debugger (it would wait for input, or let a crashed test end as if it had passed).
# For many runs in a row, start one persistent wineserver first (.ci/steps/50-windows.sh
# does); otherwise each run waits for a server to start.
set -e
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY
"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX"
# Without address-space randomisation: Debian's Wine has no preloader to reserve the fixed
# addresses Windows programs expect, so with randomisation a start now and then fails with
# "failed to map the shared user data". Fixed, the layout is the same on every run.
exec setarch "$(uname -m)" --addr-no-randomize wine "$@"
