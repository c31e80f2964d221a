#!/usr/bin/env bash
# The whole test suite under AddressSanitizer with UndefinedBehaviorSanitizer, then under
# ThreadSanitizer, each from its preset. No suppressions: every report fails the step. The
# presets build with clang, which compiles the suite in about half the time g++ takes (the
# README's build, the Windows builds and the leak check stay with g++).
# QA_BUILD_ROOT moves the build folders (a developer's tree keeps build/ for the default preset).
set -euo pipefail
root=${QA_BUILD_ROOT:-build}
jobs=$(nproc)

. "$(dirname "${BASH_SOURCE[0]}")/../packages.sh"
need_packages clang libclang-rt-14-dev

# Leaks are part of the AddressSanitizer run; the first report of any kind ends the test program.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for preset in asan tsan; do
  dir=$root/$preset
  echo "-- $preset: build"
  cmake --preset "$preset" -B "$dir" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "-- $preset: tests"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
done
