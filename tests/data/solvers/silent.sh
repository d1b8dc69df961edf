#!/bin/sh
# Fake solver that succeeds without writing any answer.
# Records how it was started in calls.log.
. "$(dirname "$0")/record_call.sh"
