# Shared by scripts/test.sh and bench/fuzz.sh (sourced, not run): builds the
# libFuzzer harnesses of tests/fuzz with clang in a build directory of their
# own and runs one of them on a scratch copy of its seed corpus, so that the
# committed corpus never changes.

fuzz_harnesses=(detection_file guide_file solution_file path_block lp_file
                result_file scene_truth mot_truth track_files import_json
                import_xml mvtracker_args tarnwell_args)

# fuzz_build DIR: configures and builds the harnesses in DIR.
fuzz_build() {
  local dir=$1
  cmake -S . -B "$dir" -DFUZZ=ON -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$dir" -j "$(nproc)" --target \
        "${fuzz_harnesses[@]/#/fuzz_}"
}

# fuzz_run DIR NAME OUT [libFuzzer options...]: runs harness NAME of DIR
# with its working corpus in OUT/corpus (a fresh copy of the seeds), what
# it finds in OUT/findings/ and its output in OUT/log. The harness's own
# stdout (the readers' messages) is closed. Returns libFuzzer's status:
# non-zero after a crash, a sanitizer report, a leak or a timeout.
fuzz_run() {
  local dir=$1 name=$2 out=$3
  shift 3
  rm -rf "$out"
  mkdir -p "$out/corpus" "$out/findings"
  cp tests/fuzz/corpus/"$name"/* "$out/corpus/"
  "$dir/tests/fuzz/fuzz_$name" -close_fd_mask=1 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$(cd "$out/findings" && pwd)/" \
    "$@" "$out/corpus" > "$out/log" 2>&1
}

# fuzz_findings OUT: the number of inputs that harness run left in
# OUT/findings (crash-, leak-, timeout-, oom-, slow-unit- files).
fuzz_findings() {
  find "$1/findings" -type f | wc -l
}
