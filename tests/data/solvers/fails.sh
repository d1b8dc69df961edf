#!/bin/sh
# Fake solver that writes both answers but then fails.
# Records how it was started in calls.log.
. "$(dirname "$0")/record_call.sh"
printf "a0 1.000000\n" > relaxed_solution
printf "a0 1.000000\n" > integerized_zeros
exit 3
