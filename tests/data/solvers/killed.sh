#!/bin/sh
# Fake solver that is killed before it writes anything.
# Records how it was started in calls.log.
. "$(dirname "$0")/record_call.sh"
kill -KILL $$
