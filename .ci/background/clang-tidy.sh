#!/usr/bin/env bash
# clang-tidy with the checked-in .clang-tidy over the project's own sources, as the compile
# database of a clang build lists them; any finding fails the step. Generated files and
# third-party code are not examined. Every check of .clang-tidy and the static analyzer run on
# the library, the platforms, the emulator and the programs. The tests and benchmarks, which are
# not shipped and whose framework macros make each check slow, get the checks that find faults in
# code of any kind (a moved-from or dangling object, a discarded guard, slicing, a size or
# division that is not what it seems), not the style rules.
set -euo pipefail
root=${QA_BUILD_ROOT:-build}
dir=$root/tidy
jobs=$(nproc)

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
need_packages clang clang-tidy
run_tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)

# Without precompiled headers: clang-tidy reads each source as it is, with no PCH to build first.
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_BUILD_TESTS=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DVEXO_BUILD_BENCH=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The firmware's record table is generated; the source that includes it needs it present.
cmake --build "$dir" --target tilo_firmware >/dev/null

# Every source of the project that the build compiles; the generated firmware table lives in
# the build folder and is not examined.
finished='(vexolib|vexo|process|ui-common|emulator|updater|examples|tests|bench|fuzz)/'
finished_headers='(vexolib|vexo|process|ui-common|emulator|updater|examples|tests|bench|fuzz)/'

src=$PWD
mapfile -t files < <(python3 - "$dir/compile_commands.json" "$src" "$finished" <<'PY'
import json, os, re, sys
db, src, finished = sys.argv[1], sys.argv[2], re.compile(sys.argv[3])
seen = set()
for entry in json.load(open(db)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, src)
    if rel.startswith("..") or rel.startswith("build") or not finished.match(rel) or rel in seen:
        continue
    seen.add(rel)
    print(rel)
PY
)
tests=() others=()
for f in "${files[@]}"; do
  # Benchmarks count with the tests: Google Benchmark's registration looks like a leak to the
  # analyzer, and neither is shipped.
  case $f in tests/* | bench/*) tests+=("$f") ;; *) others+=("$f") ;; esac
done
echo "-- ${#others[@]} sources with every check, ${#tests[@]} test sources with the fault checks"

header_filter="^$src/($finished_headers)"
test_check_list=('-*' bugprone-use-after-move bugprone-dangling-handle bugprone-unused-raii
  bugprone-undefined-memory-manipulation bugprone-sizeof-expression bugprone-integer-division
  bugprone-suspicious-string-compare bugprone-unused-return-value bugprone-string-constructor
  bugprone-infinite-loop bugprone-incorrect-roundings cppcoreguidelines-slicing
  performance-move-const-arg)
test_checks=$(IFS=,; echo "${test_check_list[*]}")
status=0
"$run_tidy" -quiet -j "$jobs" -p "$dir" -header-filter="$header_filter" \
  -extra-arg=-Wno-unknown-warning-option "${others[@]/#/^$src/}" >"$dir/tidy-sources.log" 2>&1 || status=1
"$run_tidy" -quiet -j "$jobs" -p "$dir" -header-filter="$header_filter" \
  -checks="$test_checks" "${tests[@]/#/^$src/}" >"$dir/tidy-tests.log" 2>&1 || status=1
findings=$(cat "$dir/tidy-sources.log" "$dir/tidy-tests.log" | sed 's/\x1b\[[0-9;]*m//g' |
  grep -E ': (warning|error): ' | sort -u || true)
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  echo "$findings"
  [ -n "$findings" ] || tail -n 40 "$dir/tidy-sources.log" "$dir/tidy-tests.log"
  exit 1
fi
echo "clang-tidy: no findings"
