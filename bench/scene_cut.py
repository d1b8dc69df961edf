#!/usr/bin/env python3
"""Cuts a scene out of a multi-camera scene and spoils it as a detector would.

    bench/scene_cut.py --in DIR --name NAME --out DIR --out-name NAME
                       [--views 1,2,3] [--frames FIRST:COUNT]
                       [--crop X0,Y0,X1,Y1] [--noise M] [--miss P]
                       [--false-rate P] [--seed N]

Reads the detection files DIR/NAME_<n>.txt and the truth DIR/NAME_truth.txt
(the layout scenegen and multiview_import write) and writes the same layout
for the chosen views (renumbered 1, 2, ...) and frames (renumbered from 0,
time stamps kept). A detection is kept when its ground position lies in the
crop; then it is missed with probability --miss, and a kept one has normal
noise of --noise metres added to each ground axis. Each view and frame gets
one false detection with probability --false-rate: a box of the size of a
random detection of that view, at a random place among the view's boxes,
standing at a random ground point of the crop. The same seed makes the same
files.
"""
import argparse
import random
import sys


def read_scene(directory, name, views):
    """Per view: list of frames, each a list of detection lines (lists of
    strings); the file's head lines are dropped."""
    scene = {}
    for v in views:
        frames = []
        with open(f"{directory}/{name}_{v}.txt") as f:
            for line in f:
                if line.startswith("#F"):
                    frames.append([])
                elif line.startswith("/") or not line.strip():
                    continue
                else:
                    frames[-1].append(line.split())
        scene[v] = frames
    return scene


def read_truth(directory, name):
    person = {}
    with open(f"{directory}/{name}_truth.txt") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fr, cam, idx, who = line.split()[:4]
            person[(int(fr), int(cam), int(idx))] = int(who)
    return person


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--in", dest="src", required=True)
    ap.add_argument("--name", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--out-name", required=True)
    ap.add_argument("--views", default="")
    ap.add_argument("--frames", default="")
    ap.add_argument("--crop", default="")
    ap.add_argument("--noise", type=float, default=0.0)
    ap.add_argument("--miss", type=float, default=0.0)
    ap.add_argument("--false-rate", type=float, default=0.0)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()

    with open(f"{a.src}/{a.name}_truth.txt") as f:
        cams = int(f.readline().split()[2])
    views = [int(v) for v in a.views.split(",")] if a.views else list(
        range(1, cams + 1))
    scene = read_scene(a.src, a.name, views)
    truth = read_truth(a.src, a.name)
    total = min(len(scene[v]) for v in views)
    first, count = 0, total
    if a.frames:
        first, count = (int(x) for x in a.frames.split(":"))
    count = min(count, total - first)
    if count <= 0:
        sys.exit("scene_cut: no frames in the range")
    crop = [float(x) for x in a.crop.split(",")] if a.crop else None
    rng = random.Random(a.seed)

    out_truth = []
    people = set()
    for k, v in enumerate(views, start=1):
        lines = [f"/ {a.out_name}: view {v} of {a.name}\n"]
        for fr in range(first, first + count):
            lines.append(f"#F{fr - first}\n")
            kept = []
            for i, det in enumerate(scene[v][fr]):
                gx, gy = float(det[3]), float(det[4])
                if crop and not (crop[0] <= gx <= crop[2]
                                 and crop[1] <= gy <= crop[3]):
                    continue
                if rng.random() < a.miss:
                    continue
                d = list(det)
                d[3] = f"{gx + rng.gauss(0, a.noise):.3f}"
                d[4] = f"{gy + rng.gauss(0, a.noise):.3f}"
                kept.append((d, truth.get((fr, v, i), -1)))
            stamp = scene[v][fr][0][12] if scene[v][fr] else None
            if scene[v][fr] and rng.random() < a.false_rate:
                model = rng.choice(scene[v][fr])
                other = rng.choice(scene[v][fr])
                box = list(model)
                box[1], box[2] = other[1], other[2]
                box[1] = f"{float(box[1]) + rng.uniform(-100, 100):.2f}"
                box[2] = f"{float(box[2]) + rng.uniform(-50, 50):.2f}"
                x0, y0, x1, y1 = crop if crop else (0, 0, 10, 10)
                box[3] = f"{rng.uniform(x0, x1):.3f}"
                box[4] = f"{rng.uniform(y0, y1):.3f}"
                box[12] = stamp
                kept.insert(rng.randrange(len(kept) + 1), (box, -1))
            for i, (d, who) in enumerate(kept):
                lines.append(" ".join(d) + "\n")
                out_truth.append((fr - first, k, i, who, d[1], d[2]))
                if who >= 0:
                    people.add(who)
        with open(f"{a.out}/{a.out_name}_{k}.txt", "w") as f:
            f.writelines(lines)
    with open(f"{a.out}/{a.out_name}_truth.txt", "w") as f:
        f.write(f"# cameras {len(views)} frames {count} people "
                f"{max(people) + 1 if people else 0}\n")
        f.write(f"# {a.out_name}: {len(people)} persons seen\n")
        for row in sorted(out_truth):
            f.write("%d %d %d %d %s %s\n" % row)


if __name__ == "__main__":
    main()
