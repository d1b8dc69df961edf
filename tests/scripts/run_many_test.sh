#!/usr/bin/env bash
# scripts/run_many.sh on three small generated sequences and a broken one:
# the table's rows against what each run left and what trackscore says,
# the result files against a run of mvtracker by hand, the work
# directories, --summary, --table, --task and refused command lines.
#
# usage: run_many_test.sh SCRIPT BUILD_DIR
set -uo pipefail
script=$1
build=$(readlink -f "$2")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/run_many_test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

expect_eq() {  # what want got
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# The row of the table for a sequence, as fields.
row_of() {  # table sequence
  awk -v s="$2" '$1 == s' <<<"$1"
}

field() {  # row n
  awk -v n="$2" '{ print $n }' <<<"$1"
}

# Three sequences of 3 cameras, 3 persons, 20 frames; c without its truth
# file, and one whose second camera's file has a line of 12 numbers.
seqs="$scratch/seqs"
for s in a:1 b:2 c:3 broken:4; do
  dir="$seqs/${s%%:*}"
  "$build/tools/scenegen" --out "$dir/" --name scene --cameras 3 --people 3 \
    --frames 20 --seed "${s##*:}" >/dev/null || fail "scenegen ${s%%:*}"
done
rm "$seqs/c/scene_truth.txt"
# What results_to_mot leaves does not make a second set of detection files.
echo "1,0,10,10,5,5,1,0,0,0,0" > "$seqs/b/scene_mot_1.txt"
sed -i '0,/^[-0-9]/s/^\([-0-9][^ ]*\) /\1/' "$seqs/broken/scene_2.txt"
cp -r "$seqs/a" "$scratch/by_hand"

# The options after the six numbers reach mvtracker: a cap of 40 detections
# gives windows that the default cap would not.
params=(3 3 3 400 5 6 --max-window-detections 40)
out=$("$script" -j 2 --build "$build" --work-root "$scratch/work" \
  --summary "$scratch/summary.txt" \
  "$seqs/a" "$seqs/b" "$seqs/c" "$seqs/broken" -- "${params[@]}")
expect_eq "status of a run with a broken sequence" 1 $?
echo "$out"
expect_eq "header" \
  "sequence                   exit  solved  failed      wall    IDF1    MOTA" \
  "$(head -n 1 <<<"$out")"
expect_eq "rows" 5 "$(wc -l <<<"$out")"
expect_eq "--summary" "$out" "$(cat "$scratch/summary.txt")"

# Each table row: sequence, exit status, windows solved, windows failed,
# IDF1 and MOTA ("-": no truth file, or no run to score).
for s in a:0:truth b:0:truth c:0:none broken:1:none; do
  IFS=: read -r name status truth <<<"$s"
  dir="$seqs/$name"
  row=$(row_of "$out" "$name")
  [ -n "$row" ] || { fail "no row for $name"; continue; }
  expect_eq "$name exit" "$status" "$(field "$row" 2)"
  if [ "$status" = 0 ]; then
    solved=$(grep -c ', solved in ' "$dir/mvtracker.err")
    [ "$solved" -gt 0 ] || fail "$name: no window solved"
    expect_eq "$name solved" "$solved" "$(field "$row" 3)"
    expect_eq "$name failed" 0 "$(field "$row" 4)"
    for n in 1 2 3; do
      [ -s "$dir/result_MV_scene_$n.txt" ] || fail "$name: no result file $n"
    done
    # The window files are in the run's own work directory.
    [ ! -e "$dir/master.cplex" ] || fail "$name: window files in the sequence"
    ls "$scratch/work/"*"_$name/master.cplex" >/dev/null 2>&1 ||
      fail "$name: no window files in its work directory"
  else
    expect_eq "$name solved" - "$(field "$row" 3)"
  fi
  if [ "$truth" = truth ]; then
    scores=$("$build/tools/trackscore" "$dir" scene)
    expect_eq "$name IDF1" "$(awk '$1 == "overall" { print $NF }' <<<"$scores")" \
      "$(field "$row" 7)"
    expect_eq "$name MOTA" "$(awk '$1 == "all" { print $7 }' <<<"$scores")" \
      "$(field "$row" 8)"
  else
    expect_eq "$name IDF1" - "$(field "$row" 7)"
    expect_eq "$name MOTA" - "$(field "$row" 8)"
  fi
done
grep -q 'scene_2.txt' "$seqs/broken/mvtracker.out" ||
  fail "broken: mvtracker.out does not name the bad file"

# The same run by hand takes the same windows and writes the same result
# files.
"$build/tracker/mvtracker" --max-window-detections 40 "$scratch/by_hand/" \
  scene "$build/solver/tarnwell" 3 3 3 400 5 6 >/dev/null \
  2>"$scratch/by_hand.err" || fail "the run by hand failed"
windows() {
  grep -o '^window [0-9]* of about [0-9]*, frames [0-9-]*, [0-9]* detections' "$1"
}
expect_eq "a: windows" "$(windows "$scratch/by_hand.err")" \
  "$(windows "$seqs/a/mvtracker.err")"
grep -q 'frames 6-11, 34 detections' "$seqs/a/mvtracker.err" ||
  fail "a: the cap of 40 did not cut window 3"
for n in 1 2 3; do
  cmp -s "$scratch/by_hand/result_MV_scene_$n.txt" \
    "$seqs/a/result_MV_scene_$n.txt" || fail "a: result file $n differs"
done

# --table prints the same table from what the runs left.
table=$("$script" --build "$build" --table "$seqs/a" "$seqs/b" "$seqs/c" \
  "$seqs/broken")
expect_eq "--table status" 1 $?
expect_eq "--table" "$out" "$table"

# --task 2 runs the second sequence alone, in the same work directory.
rm "$seqs"/*/run_many.record "$seqs"/b/result_MV_scene_*.txt
task=$("$script" --build "$build" --work-root "$scratch/work" --task 2 \
  "$seqs/a" "$seqs/b" "$seqs/c" "$seqs/broken" -- "${params[@]}")
expect_eq "--task status" 0 $?
expect_eq "--task rows" 2 "$(wc -l <<<"$task")"
expect_eq "--task sequence" b "$(tail -n 1 <<<"$task" | awk '{ print $1 }')"
[ -s "$seqs/b/result_MV_scene_1.txt" ] || fail "--task: no result of b"
for name in a c broken; do
  [ ! -e "$seqs/$name/run_many.record" ] || fail "--task ran $name too"
done

# Refused command lines: status 2 and a message.
while IFS='|' read -r what args message; do
  # shellcheck disable=SC2086
  msg=$("$script" --build "$build" $args 2>&1 >/dev/null)
  expect_eq "$what status" 2 $?
  case "$msg" in *"$message"*) ;; *) fail "$what: message '$msg'" ;; esac
done <<EOF
no parameters|$seqs/a --|after -- give nCam nObj
no sequence|-- 3 3 3 400 5 6|no SEQ_DIR given
task beyond the list|--task 3 $seqs/a $seqs/b -- 3 3 3 400 5 6|--task is 3, but 2 SEQ_DIRs
jobs not a number|-j x $seqs/a -- 3 3 3 400 5 6|--jobs is 'x'
missing directory|$seqs/none -- 3 3 3 400 5 6|$seqs/none: no such directory
EOF

# Two sets of detection files in one directory need --name: the run of that
# sequence fails, and the table says so.
cp "$seqs/a/scene_1.txt" "$seqs/a/other_1.txt"
two=$("$script" --build "$build" --task 1 "$seqs/a" -- "${params[@]}" 2>&1)
expect_eq "two sets status" 1 $?
case "$two" in *"2 sets of detection files X_1.txt; give --name"*) ;;
  *) fail "two sets: $two" ;; esac
# Not the windows of the run before.
expect_eq "two sets solved" - "$(field "$(row_of "$two" a)" 3)"
named=$("$script" --build "$build" --name scene --task 1 "$seqs/a" \
  -- "${params[@]}")
expect_eq "--name status" 0 $?
expect_eq "--name row" 0 "$(field "$(row_of "$named" a)" 2)"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "run_many.sh: every check passed"
