#!/bin/sh
# Fake solver that is killed before it writes anything.
# Records how it was started: working directory, arguments, and any
# solution file that was already there.
{
  echo "cwd=$(pwd -P)"
  echo "argc=$#"
  for a in "$@"; do echo "arg=$a"; done
  for f in integerized_zeros relaxed_solution; do
    if [ -e "$f" ]; then echo "stale=$f"; fi
  done
} >> calls.log
kill -KILL $$
