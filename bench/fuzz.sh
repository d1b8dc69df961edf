#!/usr/bin/env bash
# Runs every fuzzing harness of tests/fuzz for the given time, all at once,
# each on a fresh copy of its seed corpus, and prints one row per harness:
# the executions, the coverage at the end (libFuzzer's cov: edges and ft:
# features), the size of the corpus it grew and the inputs it found
# (crashes, sanitizer reports, leaks, timeouts).
#
#   bench/fuzz.sh [seconds]          (default 60)
#
# Builds the harnesses with clang in build-fuzz. Each run leaves its log,
# corpus and findings in build-fuzz/fuzz-bench/<harness>/. A harness stops
# at its first finding; the script exits with 1 when any harness found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case $seconds in
  '' | *[!0-9]* | 0) echo "usage: $0 [seconds]  (a whole number above 0)" >&2
                     exit 2 ;;
esac
. scripts/fuzz_lib.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz
fuzz_build build-fuzz > build-fuzz/fuzz-build.log 2>&1 || {
  cat build-fuzz/fuzz-build.log
  echo "building the harnesses failed" >&2
  exit 1
}

out=build-fuzz/fuzz-bench
pids=()
for name in "${fuzz_harnesses[@]}"; do
  fuzz_run build-fuzz "$name" "$out/$name" -max_total_time="$seconds" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

# The counters from libFuzzer's last status line and its final stats.
last_field() { grep -o "$1 [0-9]*" "$2" | tail -n 1 | awk '{print $2}'; }

printf '%-20s %8s %12s %7s %7s %7s %9s\n' harness seconds executions \
  cov ft corpus findings
found=0
for name in "${fuzz_harnesses[@]}"; do
  log=$out/$name/log
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" |
         awk '{print $2}')
  findings=$(fuzz_findings "$out/$name")
  printf '%-20s %8s %12s %7s %7s %7s %9s\n' "fuzz_$name" "$seconds" \
    "${runs:-?}" "$(last_field cov: "$log")" "$(last_field ft: "$log")" \
    "$(find "$out/$name/corpus" -type f | wc -l)" "$findings"
  [ "$findings" -eq 0 ] || found=1
done
for name in "${fuzz_harnesses[@]}"; do
  for f in "$out/$name"/findings/*; do
    if [ -e "$f" ]; then
      echo "finding: $f (reproduce: build-fuzz/tests/fuzz/fuzz_$name $f)"
    fi
  done
done
exit $found
