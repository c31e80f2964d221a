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
#
# The program's standard error goes through a file of its own, shown when the program has
# ended. A program that makes the first window of a session has Wine start the desktop
# process, which inherits that standard error and keeps it open while it lives: were it the
# caller's pipe (ctest's), the caller would wait for the desktop to exit, long after the
# program had ended. Standard output and input stay the caller's own.
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run-stderr.XXXXXX")
trap 'rm -f "$errors"' EXIT
status=0
setarch "$(uname -m)" --addr-no-randomize wine "$@" 2>"$errors" || status=$?
cat "$errors" >&2
exit "$status"
