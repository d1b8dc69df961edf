#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times:
# a plain build, a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the solver's tests under ThreadSanitizer. Any failure or sanitizer
# report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
jobs=$(nproc)

build_and_test() {
  local dir=$1 sanitize=$2 label=$3
  cmake -S . -B "$dir" -DSANITIZE="$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$dir" -j "$jobs"
  if [ -n "$label" ]; then
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L "$label"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  fi
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

build_and_test build "" ""
build_and_test build-asan "address,undefined" ""
build_and_test build-tsan "thread" "solver"
echo "All tests passed."
