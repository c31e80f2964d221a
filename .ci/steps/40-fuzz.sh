#!/usr/bin/env bash
# Every libFuzzer target: first its committed regression inputs and seed corpus, then a bounded
# run from the seeds (FUZZ_SECONDS each). What the run finds goes to a temporary folder and is
# thrown away; a crash fails the step and is printed, to be committed to fuzz/regressions/.
set -euo pipefail
root=${QA_BUILD_ROOT:-build}
dir=$root/fuzz
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
need_packages clang libclang-rt-14-dev

targets=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  targets+=("$name")
done

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DVEXO_BUILD_FUZZ=ON -DVEXO_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in "${targets[@]}"; do
  name=${target%_fuzz}
  mkdir -p "$work/$name/new"
  seeds=(fuzz/corpus/"$name")
  [ -d "fuzz/regressions/$name" ] && seeds+=("fuzz/regressions/$name")
  echo "-- $name: replay of ${seeds[*]}"
  "$dir/fuzz/$target" -runs=0 "${seeds[@]}" >"$work/$name/replay.log" 2>&1 || {
    tail -40 "$work/$name/replay.log"
    exit 1
  }
done

# One bounded run of a target; what it found is printed for committing, and its status returned.
fuzz_one() {
  local target=$1 name=${1%_fuzz} found
  local seeds=(fuzz/corpus/"$name")
  [ -d "fuzz/regressions/$name" ] && seeds+=("fuzz/regressions/$name")
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$name/" "$work/$name/new" "${seeds[@]}" \
      >"$work/$name/fuzz.log" 2>&1; then
    tail -60 "$work/$name/fuzz.log"
    for found in "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$work/$name"/oom-*; do
      [ -e "$found" ] || continue
      echo "found input $(basename "$found") (base64; commit it to fuzz/regressions/$name/):"
      base64 -w0 "$found"
      echo
    done
    return 1
  fi
}

# The runs are single-threaded: as many at once as there are processors.
echo "-- $seconds s of fuzzing each, $jobs at once"
status=0
for ((i = 0; i < ${#targets[@]}; i += jobs)); do
  batch=("${targets[@]:i:jobs}")
  pids=()
  for target in "${batch[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  for j in "${!pids[@]}"; do
    if wait "${pids[$j]}"; then
      name=${batch[$j]%_fuzz}
      echo "-- $name: $(grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$name/fuzz.log" | tr '\n' ' ')"
    else
      status=1
    fi
  done
done
exit "$status"
