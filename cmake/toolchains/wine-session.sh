#!/bin/sh
# A Wine session for many runs in a row: wine-session.sh start|stop PREFIX
#   start: creates the prefix if needed, starts one persistent wineserver and boots Wine's
#          background services with no terminal or pipe attached. Otherwise the first program
#          run starts them and they inherit its output pipes: a caller that reads the
#          program's output to its end (ctest, when it lists the tests of a program) then
#          waits for services that never exit.
#   stop:  ends the server and every Wine process of the prefix.
set -e
action="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY
case "$action" in
  start)
    "$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX"
    wineserver --persistent
    setarch "$(uname -m)" --addr-no-randomize wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver --kill 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
