#!/bin/sh
# two_updates.sh PROGRAM OUT
# Runs PROGRAM on this terminal and a second copy of it that reads its keys from the FIFO
# OUT.keys (made here), so that a test starts the second update at the moment it starts the
# first; the second copy's output, errors and exit code go to OUT.stdout, OUT.stderr and
# OUT.status. Ends once both have ended.
program=$1 out=$2
mkfifo "$out.keys" || exit 1
(
  "$program" <"$out.keys" >"$out.stdout" 2>"$out.stderr"
  echo $? >"$out.status"
) &
"$program"
status=$?
wait
exit "$status"
