#!/bin/sh
# Fake solver that ends as tarnwell does when a window has no answer (an
# infeasible problem, or a master it could not solve): exit status 2 and no
# solution file. It says so on its output, which goes to the solver log.
echo "fake solver: no answer"
exit 2
