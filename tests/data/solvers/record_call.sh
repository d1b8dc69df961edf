# Sourced by the fake solvers (". "$(dirname "$0")/record_call.sh""), which
# the tests copy together with this file: appends to calls.log in the
# working directory how the fake was started: the working directory, the
# arguments, any solution file that was already there, the guide file and
# which of the files it lists are present.
{
  echo "cwd=$(pwd -P)"
  echo "argc=$#"
  for a in "$@"; do echo "arg=$a"; done
  for f in integerized_zeros relaxed_solution; do
    if [ -e "$f" ]; then echo "stale=$f"; fi
  done
  if [ -e guide_file ]; then
    echo "guide=$(tr '\n' ' ' < guide_file)"
    while read -r name; do
      if [ -e "$name" ]; then echo "present=$name"; fi
    done < guide_file
  fi
} >> calls.log
