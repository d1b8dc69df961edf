#!/usr/bin/env bash
# Tracks many sequences with one set of parameters: one mvtracker run per
# sequence directory, several at once through GNU parallel, then a table
# of how each run ended. Each run's output stays in its sequence directory
# (see --help); --task runs a single sequence without parallel, as one
# task of a cluster's job array does, and --table prints the table of runs
# made earlier.
set -euo pipefail

self=$(readlink -f "$0")
root=$(dirname "$(dirname "$self")")

usage() {
  cat <<'EOF'
usage: run_many.sh [-j N] [--build DIR] [--name NAME] [--work-root DIR]
                   [--task K] [--table] [--summary FILE]
                   SEQ_DIR... -- nCam nObj RecoverFrames maxspeed maxspeed3D
                   Nframes [MVTRACKER_OPTION...]

Runs build/tracker/mvtracker once per sequence directory SEQ_DIR (its
MAIN_DIR), with the solver build/solver/tarnwell and the parameters after
"--" (mvtracker --help explains them; options of mvtracker such as
--solver-time-limit 60 follow the six numbers). Then prints a table:
sequence, exit status, windows solved and failed, wall time, and
trackscore's overall IDF1 and MOTA where SEQ_DIR/NAME_truth.txt exists.

Options:
  -j, --jobs N      runs at the same time (default: the number of CPUs this
                    script may use). Each run's solver starts a thread per
                    person, so on a shared machine give fewer.
  --build DIR       the build directory with tracker/mvtracker,
                    solver/tarnwell and tools/trackscore (default: build/
                    of the project)
  --name NAME       base name of the detection files, SEQ_DIR/NAME_<n>.txt.
                    Without it each directory must hold exactly one set of
                    files X_1.txt (result_MV_X_1.txt and results_to_mot's
                    X_mot_1.txt aside), which gives NAME.
  --work-root DIR   give each run --work-dir DIR/<k>_<sequence> (k its place
                    on the command line), e.g. on a local disk, so that the
                    window files stay out of the sequence directories
  --task K          run only the K-th SEQ_DIR (1-based), without parallel:
                    one task of a job array (--task "$SLURM_ARRAY_TASK_ID")
  --table           run nothing; print the table of the runs already made
                    in the SEQ_DIRs (after a job array's tasks ended)
  --summary FILE    also write the table to FILE
  -h, --help        this text

Each run leaves in SEQ_DIR, besides mvtracker's result files:
  mvtracker.out      mvtracker's standard output
  mvtracker.err      its standard error: progress lines and its summary
  run_many.record    exit status, wall time and the parameters, which
                     the table is made from

Exit status: 0 when every run ended with 0, 1 when one did not (the table
says which), 2 for a bad command line or a missing program.
EOF
}

die() {
  echo "run_many.sh: $*" >&2
  exit 2
}

jobs=$(nproc)
build="$root/build"
name=""
work_root=""
task=""
table_only=0
summary=""
seqs=()
params=()

while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    -j | --jobs) [ $# -ge 2 ] || die "$1 needs a value"; jobs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || die "$1 needs a value"; build=$2; shift 2 ;;
    --name) [ $# -ge 2 ] || die "$1 needs a value"; name=$2; shift 2 ;;
    --work-root) [ $# -ge 2 ] || die "$1 needs a value"; work_root=$2; shift 2 ;;
    --task) [ $# -ge 2 ] || die "$1 needs a value"; task=$2; shift 2 ;;
    --table) table_only=1; shift ;;
    --summary) [ $# -ge 2 ] || die "$1 needs a value"; summary=$2; shift 2 ;;
    --) shift; params=("$@"); break ;;
    -*) die "unknown option $1 (--help lists them)" ;;
    *) seqs+=("$1"); shift ;;
  esac
done

[ ${#seqs[@]} -gt 0 ] || die "no SEQ_DIR given (--help explains)"
case "$jobs" in '' | *[!0-9]* | 0) die "--jobs is '$jobs'; it must be a whole number of at least 1" ;; esac
if [ -n "$task" ]; then
  case "$task" in '' | *[!0-9]* | 0) die "--task is '$task'; it must be a whole number of at least 1" ;; esac
  [ "$task" -le ${#seqs[@]} ] ||
    die "--task is $task, but ${#seqs[@]} SEQ_DIRs are given"
fi
if [ "$table_only" -eq 0 ] && [ ${#params[@]} -lt 6 ]; then
  die "after -- give nCam nObj RecoverFrames maxspeed maxspeed3D Nframes"
fi
build=$(readlink -f "$build")
mvtracker="$build/tracker/mvtracker"
tarnwell="$build/solver/tarnwell"
trackscore="$build/tools/trackscore"
for program in "$mvtracker" "$tarnwell" "$trackscore"; do
  [ -x "$program" ] || die "$program: not found or not executable (build first, or give --build)"
done

# The base name of the detection files in a sequence directory.
seq_name() {
  local dir=$1 found=() f base
  if [ -n "$name" ]; then
    echo "$name"
    return
  fi
  for f in "$dir"/*_1.txt; do
    [ -e "$f" ] || continue
    base=$(basename "$f" _1.txt)
    case "$base" in result_MV_*) continue ;; esac
    # results_to_mot's NAME_mot_<n>.txt beside NAME_<n>.txt
    if [ "${base%_mot}" != "$base" ] && [ -e "$dir/${base%_mot}_1.txt" ]; then
      continue
    fi
    found+=("$base")
  done
  if [ ${#found[@]} -ne 1 ]; then
    echo "$dir: ${#found[@]} sets of detection files X_1.txt; give --name" >&2
    return 1
  fi
  echo "${found[0]}"
}

# One run: mvtracker on the k-th sequence directory, its output and record
# left there. Its own status is mvtracker's.
run_one() {
  local k=$1 dir=$2 base work_opt=() start end status=0
  dir=$(readlink -f "$dir")
  # An earlier run's output must not pass for this one's in the table.
  : > "$dir/mvtracker.out"
  if ! base=$(seq_name "$dir" 2> "$dir/mvtracker.err"); then
    cat "$dir/mvtracker.err" >&2
    printf 'status 1\nseconds 0\nname -\n' > "$dir/run_many.record"
    return 1
  fi
  if [ -n "$work_root" ]; then
    work_opt=(--work-dir "$work_root/${k}_$(basename "$dir")")
  fi
  local nums=("${params[@]:0:6}") extra=("${params[@]:6}")
  start=$(date +%s.%N)
  "$mvtracker" "${extra[@]}" "${work_opt[@]}" -- "$dir/" "$base" "$tarnwell" \
    "${nums[@]}" > "$dir/mvtracker.out" 2> "$dir/mvtracker.err" || status=$?
  end=$(date +%s.%N)
  {
    echo "status $status"
    echo "seconds $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')"
    echo "name $base"
    echo "parameters ${params[*]}"
  } > "$dir/run_many.record"
  return "$status"
}

# The table's row of one sequence directory, from what its run left.
table_row() {
  local dir=$1 record status seconds base solved failed idf1="-" mota="-"
  record="$dir/run_many.record"
  if [ ! -f "$record" ]; then
    printf '%-24s %6s %7s %7s %9s %7s %7s\n' "$(basename "$dir")" "none" \
      "-" "-" "-" "-" "-"
    return
  fi
  status=$(awk '$1 == "status" { print $2 }' "$record")
  seconds=$(awk '$1 == "seconds" { print $2 }' "$record")
  base=$(awk '$1 == "name" { print $2 }' "$record")
  solved=$(awk '/^  windows solved:/ { print $3 }' "$dir/mvtracker.err" 2>/dev/null)
  failed=$(awk '/^  windows failed:/ { print $3 }' "$dir/mvtracker.err" 2>/dev/null)
  if [ -f "$dir/${base}_truth.txt" ] && [ -f "$dir/result_MV_${base}_1.txt" ]; then
    local scores
    if scores=$("$trackscore" "$dir" "$base" 2>/dev/null); then
      idf1=$(awk '$1 == "overall" { print $NF }' <<<"$scores")
      mota=$(awk '$1 == "all" { print $7 }' <<<"$scores")
    fi
  fi
  printf '%-24s %6s %7s %7s %9s %7s %7s\n' "$(basename "$dir")" "$status" \
    "${solved:--}" "${failed:--}" "$seconds s" "${idf1:--}" "${mota:--}"
}

print_table() {
  local dir all_zero=1 status
  printf '%-24s %6s %7s %7s %9s %7s %7s\n' sequence exit solved failed wall \
    IDF1 MOTA
  for dir in "$@"; do
    table_row "$dir"
    status=$(awk '$1 == "status" { print $2 }' "$dir/run_many.record" 2>/dev/null || true)
    [ "$status" = "0" ] || all_zero=0
  done
  [ "$all_zero" -eq 1 ]
}

# Called back by parallel for each sequence: "run_many.sh --one K DIR" with
# the settings in the environment.
if [ "${RUN_MANY_ONE:-}" = 1 ]; then
  run_one "${seqs[0]}" "${seqs[1]}"
  exit $?
fi

for dir in "${seqs[@]}"; do
  [ -d "$dir" ] || die "$dir: no such directory"
done

if [ "$table_only" -eq 0 ]; then
  if [ -n "$task" ]; then
    run_one "$task" "${seqs[$((task - 1))]}" || true
    seqs=("${seqs[$((task - 1))]}")
  else
    command -v parallel >/dev/null ||
      die "GNU parallel is not installed (scripts/install_deps.sh installs it)"
    # Each job calls this script back for one sequence; its place k on the
    # command line names its work directory.
    settings=(--build "$build")
    [ -z "$name" ] || settings+=(--name "$name")
    [ -z "$work_root" ] || settings+=(--work-root "$work_root")
    # -q: the words are passed as they are, never read by a shell.
    RUN_MANY_ONE=1 parallel --will-cite -q --jobs "$jobs" --halt never \
      "$self" "${settings[@]}" {#} {} -- "${params[@]}" \
      ::: "${seqs[@]}" || true
  fi
fi

status=0
table=$(print_table "${seqs[@]}") || status=1
echo "$table"
if [ -n "$summary" ]; then
  echo "$table" > "$summary"
fi
exit "$status"
