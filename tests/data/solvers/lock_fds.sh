#!/bin/sh
# Fake solver that writes to lock_fds.log the descriptors it holds on the
# tracker's lock file (none, if the lock stays with the tracker), then
# answers like zeros.sh.
for fd in /proc/$$/fd/*; do
  case "$(readlink "$fd")" in
    *mvtracker.lock) echo "$fd" ;;
  esac
done > lock_fds.log
for f in subP_*.cplex; do
  sed -n 's/^0 <= \([^ ]*\) <= 1 $/\1\t0.000000/p' "$f"
done > integerized_zeros
