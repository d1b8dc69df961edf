#!/usr/bin/env python3
"""Writes one generalized assignment problem of an OR-Library GAP file as a
block-angular problem for tarnwell, in its minimisation form: one knapsack
subproblem per agent (subP_<i>.cplex), a master file with every x(i,j) and
its cost and the assignment rows sum_i x(i,j) = 1, and a guide file; and
the same problem as one binary program (whole.lp) for a general MIP solver.

usage: gap_to_blocks.py GAPFILE PROBLEM OUTDIR   (PROBLEM counts from 1)
"""
import os
import sys


def read_problems(path):
    with open(path) as f:
        nums = [int(t) for t in f.read().split()]
    count, pos, problems = nums[0], 1, []
    for _ in range(count):
        m, n = nums[pos], nums[pos + 1]
        pos += 2
        cost = [nums[pos + i * n:pos + (i + 1) * n] for i in range(m)]
        pos += m * n
        use = [nums[pos + i * n:pos + (i + 1) * n] for i in range(m)]
        pos += m * n
        cap = nums[pos:pos + m]
        pos += m
        problems.append((m, n, cost, use, cap))
    return problems


def terms(coefs, names):
    return " + ".join(f"{c} {v}" for c, v in zip(coefs, names))


def write(problem, outdir):
    m, n, cost, use, cap = problem
    os.makedirs(outdir, exist_ok=True)
    x = [[f"x({i},{j})" for j in range(n)] for i in range(m)]
    for i in range(m):
        with open(os.path.join(outdir, f"subP_{i}.cplex"), "w") as f:
            f.write(f"\\ Agent {i}: the jobs it takes must fit its capacity.\n")
            f.write(f"Minimize\n obj: {terms(cost[i], x[i])}\n")
            f.write(f"Subject To\n cap{i}: {terms(use[i], x[i])} <= {cap[i]}\n")
            f.write("Bounds\n")
            for v in x[i]:
                f.write(f" 0 <= {v} <= 1\n")
            f.write("End\n")
    with open(os.path.join(outdir, "master.cplex"), "w") as f:
        f.write("\\ Every job goes to exactly one agent.\n")
        f.write("Minimize\n obj: ")
        f.write("\n      + ".join(terms(cost[i], x[i]) for i in range(m)))
        f.write("\nSubject To\n")
        for j in range(n):
            f.write(f" job{j}: " + " + ".join(x[i][j] for i in range(m)) + " = 1\n")
        f.write("End\n")
    # Short lines: cbc's reader refuses the long ones of 200 jobs.
    def wrapped(coefs, names):
        parts = [f"{c} {v}" for c, v in zip(coefs, names)]
        return "\n   + ".join(" + ".join(parts[k:k + 8])
                               for k in range(0, len(parts), 8))
    with open(os.path.join(outdir, "whole.lp"), "w") as f:
        f.write("Minimize\n obj: ")
        f.write("\n   + ".join(wrapped(cost[i], x[i]) for i in range(m)))
        f.write("\nSubject To\n")
        for i in range(m):
            f.write(f" cap{i}: {wrapped(use[i], x[i])} <= {cap[i]}\n")
        for j in range(n):
            f.write(f" job{j}: " + wrapped([1] * m, [x[i][j] for i in range(m)]) + " = 1\n")
        f.write("Binary\n")
        for i in range(m):
            for k in range(0, n, 8):
                f.write(" " + " ".join(x[i][k:k + 8]) + "\n")
        f.write("End\n")
    with open(os.path.join(outdir, "guide_file"), "w") as f:
        f.write(f"{m}\n")
        for i in range(m):
            f.write(f"subP_{i}.cplex\n")
        f.write("master.cplex\nmaster.cplex\n0.0\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    problems = read_problems(sys.argv[1])
    k = int(sys.argv[2])
    if not 1 <= k <= len(problems):
        sys.exit(f"{sys.argv[1]} holds {len(problems)} problems, not {k}")
    write(problems[k - 1], sys.argv[3])
