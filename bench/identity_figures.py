#!/usr/bin/env python3
"""Identity figures that trackscore does not print, from a run's result files.

    bench/identity_figures.py DIR NAME

Reads the truth DIR/NAME_truth.txt and the result files
DIR/result_MV_NAME_<n>.txt and prints one line:
  clashes   frames and labels where one label is on detections of two or
            more true persons (over all cameras), counted per frame and label
  labels    distinct labels on true persons' detections
  persons   true persons with at least one detection
  per_person labels / persons
  joins     of the steps of a label along a camera's frames (each labelled
            detection to the next detection of the same label in that
            camera), the share that goes from one true person to another
            or to or from a false detection
Interpolated result lines (beyond the truth's count in a frame) are passed
over.
"""
import collections
import sys


def main():
    directory, name = sys.argv[1], sys.argv[2]
    truth = {}
    cams = 0
    with open(f"{directory}/{name}_truth.txt") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fr, cam, idx, who = (int(x) for x in line.split()[:4])
            truth[(fr, cam, idx)] = who
            cams = max(cams, cam)
    owners = collections.defaultdict(set)  # (frame, label) -> persons
    labels, persons = set(), set()
    steps = joins = 0
    for cam in range(1, cams + 1):
        last = {}  # label -> person of its latest detection in this camera
        fr = -1
        idx = 0
        with open(f"{directory}/result_MV_{name}_{cam}.txt") as f:
            for line in f:
                if line.startswith("#F"):
                    fr = int(line[2:])
                    idx = 0
                    continue
                if line.startswith("/") or not line.strip():
                    continue
                key = (fr, cam, idx)
                idx += 1
                if key not in truth:
                    continue
                who = truth[key]
                if who >= 0:
                    persons.add(who)
                label = int(float(line.split()[0]))
                if label < 0:
                    continue
                if who >= 0:
                    labels.add(label)
                    owners[(fr, label)].add(who)
                if label in last:
                    steps += 1
                    if last[label] != who or who < 0:
                        joins += 1
                last[label] = who
    clashes = sum(1 for s in owners.values() if len(s) > 1)
    print(f"clashes {clashes} labels {len(labels)} persons {len(persons)} "
          f"per_person {len(labels) / max(1, len(persons)):.2f} "
          f"joins {joins / max(1, steps):.3f}")


if __name__ == "__main__":
    main()
