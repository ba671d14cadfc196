#!/usr/bin/env python3
"""Prints camera path keyframes for a world file from a TUM RGB-D recording's ground truth.

One keyframe per STEP-th colour frame, at the ground-truth pose nearest to the frame's time, as
"tumPose" entries (the recording's own numbers; the world loader converts them to the engine's
frame). Times start at 0 with the first frame.

    scripts/tum_camera_path.py RECORDING_DIR [STEP]
"""
import json
import os
import sys


def read_lines(path):
    with open(path) as f:
        return [l.split() for l in f if l.strip() and not l.startswith("#")]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    step = int(sys.argv[2]) if len(sys.argv) == 3 else 3
    poses = [(float(w[0]), [float(x) for x in w[1:8]]) for w in read_lines(os.path.join(folder, "groundtruth.txt"))]
    frames = [float(w[0]) for w in read_lines(os.path.join(folder, "rgb.txt"))]
    keys = []
    for t in frames[::step]:
        _, pose = min(poses, key=lambda p: abs(p[0] - t))
        keys.append({"time": round(t - frames[0], 4), "tumPose": pose})
    print(",\n".join("      " + json.dumps(k) for k in keys))


if __name__ == "__main__":
    main()
