"""Reads a `kelvaron dataset export --format open3d` folder with Open3D and reprojects one frame's
depth into another: prints the median depth difference (metres) over the pixels both see.

usage: open3d_reprojection.py FOLDER FROM TO
"""
import json
import os
import sys

import numpy as np
import open3d as o3d


def main(folder, a, b):
    intrinsic = o3d.io.read_pinhole_camera_intrinsic(os.path.join(folder, "camera_intrinsic.json"))
    trajectory = o3d.io.read_pinhole_camera_trajectory(os.path.join(folder, "trajectory.log"))
    frames = len(trajectory.parameters)
    depth = [o3d.io.read_image(os.path.join(folder, "depth", "%06d.png" % i)) for i in (a, b)]
    colour = o3d.io.read_image(os.path.join(folder, "color", "%06d.png" % a))
    # Colour and depth share the intrinsics: Open3D pairs them as they are.
    rgbd = o3d.geometry.RGBDImage.create_from_color_and_depth(
        colour, depth[0], depth_scale=1000.0, depth_trunc=10.0, convert_rgb_to_intensity=False)
    cloud = o3d.geometry.PointCloud.create_from_rgbd_image(
        rgbd, intrinsic, trajectory.parameters[a].extrinsic)
    points = np.asarray(cloud.points)
    # Into frame b's camera and image.
    to_b = trajectory.parameters[b].extrinsic
    local = points @ to_b[:3, :3].T + to_b[:3, 3]
    k = intrinsic.intrinsic_matrix
    local = local[local[:, 2] > 0.1]
    u = k[0, 0] * local[:, 0] / local[:, 2] + k[0, 2]
    v = k[1, 1] * local[:, 1] / local[:, 2] + k[1, 2]
    # Frame b's depth where the point lands, interpolated between its four nearest pixels when
    # all four have depth (nearest-pixel sampling alone errs by centimetres on slanted floors).
    measured = np.asarray(depth[1]).astype(np.float64) / 1000.0
    u0, v0 = np.floor(u).astype(int), np.floor(v).astype(int)
    inside = (u0 >= 0) & (v0 >= 0) & (u0 < intrinsic.width - 1) & (v0 < intrinsic.height - 1)
    u0, v0, fu, fv, z = u0[inside], v0[inside], (u - np.floor(u))[inside], (v - np.floor(v))[inside], local[inside, 2]
    corners = [measured[v0, u0], measured[v0, u0 + 1], measured[v0 + 1, u0], measured[v0 + 1, u0 + 1]]
    valid = np.all([c > 0 for c in corners], axis=0)
    there = (corners[0] * (1 - fu) * (1 - fv) + corners[1] * fu * (1 - fv) +
             corners[2] * (1 - fu) * fv + corners[3] * fu * fv)
    errors = np.abs(there[valid] - z[valid])
    print(json.dumps({"frames": frames, "points": int(points.shape[0]), "compared": int(errors.size),
                      "median": float(np.median(errors)) if errors.size else None}))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
