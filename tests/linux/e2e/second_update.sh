#!/bin/sh
# second_update.sh PROGRAM OUT DELAY
# Runs PROGRAM on this terminal and, DELAY seconds from now, a second copy of it that gets its
# keys (1, 9, x) from a pipe; the second copy's output, errors and exit code go to OUT.stdout,
# OUT.stderr and OUT.status.
program=$1 out=$2 delay=$3
(
  sleep "$delay"
  printf '19x' | "$program" >"$out.stdout" 2>"$out.stderr"
  echo $? >"$out.status"
) &
exec "$program"
