#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times:
# a plain build, a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the solver's tests under ThreadSanitizer; then a short run of each
# fuzzing harness of tests/fuzz (built with clang). Any failure, sanitizer
# report or fuzzing finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
jobs=$(nproc)
. scripts/fuzz_lib.sh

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

# A fixed number of executions from a fixed seed over the seed corpus, so
# that a run is repeatable; each harness takes seconds. The time cap only
# guards CI against a harness that became slow.
fuzz_smoke() {
  fuzz_build build-fuzz
  local failed=0 name
  for name in "${fuzz_harnesses[@]}"; do
    if fuzz_run build-fuzz "$name" "build-fuzz/fuzz-ci/$name" -runs=20000 \
         -seed=1 -max_total_time=40; then
      echo "fuzz_$name: $(grep -o 'Done [0-9]* runs.*' \
        "build-fuzz/fuzz-ci/$name/log")"
    else
      failed=1
      echo "fuzz_$name FAILED; its output follows:"
      tail -n 60 "build-fuzz/fuzz-ci/$name/log"
      ls build-fuzz/fuzz-ci/"$name"/findings
    fi
  done
  return $failed
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# The sources keep the project's clang-format style (.clang-format).
format_check() {
  local bad
  bad=$(find tracker solver tools tests bench \( -name '*.cpp' -o -name '*.h' \) | sort | while read -r f; do
          clang-format --dry-run -Werror "$f" > /dev/null 2>&1 || echo "$f"
        done)
  if [ -n "$bad" ]; then
    echo "These files do not follow .clang-format (run clang-format -i):"
    echo "$bad"
    return 1
  fi
}

format_check
build_and_test build "" ""
build_and_test build-asan "address,undefined" ""
build_and_test build-tsan "thread" "solver"
fuzz_smoke
echo "All tests passed."
