#!/usr/bin/env bash
# Builds the benchmark program (and the benchmarks kept beside other parts) and runs it
# briefly, so that it never rots. The figures are not judged here; bench/README.md records them.
set -euo pipefail
root=${QA_BUILD_ROOT:-build}
# In the README's build, made already: only the benchmarks are compiled here. (The figures in
# bench/README.md come from a Release build of their own.)
dir=$root/default
jobs=$(nproc)

cmake --preset default -B "$dir" -DVEXO_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j "$jobs"
"$dir/bench/vexo_bench" --benchmark_min_time=0.01 2>&1 | grep -v '^\*\*\*WARNING'
# Loading a HEX file beside objcopy, peak memory and time; briefly, on 5 MB (bench/README.md).
"$dir/bench/hex-memory/hex_memory_bench" --megabytes 5 --runs 1
# A host blocked on the library loop's descriptor beside a plain timerfd, briefly.
"$dir/bench/loop-wakeups/loop_wakeups_bench" --seconds=0.5 --rounds=1
# The Linux backend beside plain calls, with the walks for the bridge on trees of 1, 16 and 256
# HID devices, briefly.
"$dir/bench/linux/linux_backend_bench" --rounds=2
