#!/usr/bin/env bash
# Builds the benchmark program (and the benchmarks kept beside other parts) and runs it
# briefly, so that it never rots. The figures are not judged here; bench/README.md records them.
set -euo pipefail
root=${QA_BUILD_ROOT:-build}
dir=$root/bench
jobs=$(nproc)

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_BENCH=ON \
  -DVEXO_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs"
"$dir/bench/vexo_bench" --benchmark_min_time=0.01 2>&1 | grep -v '^\*\*\*WARNING'
# Loading a HEX file beside objcopy, peak memory and time; briefly, on 5 MB (bench/README.md).
"$dir/bench/hex-memory/hex_memory_bench" --megabytes 5 --runs 1
