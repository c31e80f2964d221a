#!/usr/bin/env bash
# valgrind memcheck over a whole update against the emulated device: the no-hardware demo through
# the console dialogue (time scaled so that it takes seconds), and the accounting test on the
# virtual clock, which also checks that every handle, event and device information set the
# library opened is closed again. Any definite or indirect leak, or any memory error, fails.
set -euo pipefail
root=${QA_BUILD_ROOT:-build}
dir=$root/default  # the README's build; built already when .ci/run gets here

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
need_packages valgrind
cmake --preset default -B "$dir" >/dev/null
cmake --build "$dir" --target TILO_ZE_update_demo accounting_tests >/dev/null

memcheck=(valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect
          --show-leak-kinds=definite,indirect --error-exitcode=1)

echo "-- the demo: menu, warning, update, key"
out=$(printf '19x' | "${memcheck[@]}" "$dir/updater/TILO_ZE_update_demo" --speed 20 2>&1)
echo "$out" | grep -v '^\[debug\]' | tail -4
grep -q '^UPDATE COMPLETED$' <<<"$out" || { echo "the update did not complete"; exit 1; }

echo "-- the accounting test"
"${memcheck[@]}" "$dir/tests/accounting/accounting_tests" --gtest_brief=1
