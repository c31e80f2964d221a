#!/bin/bash
# job_control.sh COMMAND [ARGS...]
# Runs COMMAND as an interactive shell runs a job: with job control, in a process group of its
# own in the foreground of this terminal. A stop then stops it, where in the tool's orphaned
# process group the kernel would discard the stop. Each time it stops, this says so on the
# terminal and continues it, as a user's `fg` would.
set -m
"$@"
status=$?
while [ "$status" -ge 128 ] && kill -0 %1 2>/dev/null; do
  echo "job_control: the command stopped (status $status)"
  fg >/dev/null
  status=$?
done
exit "$status"
