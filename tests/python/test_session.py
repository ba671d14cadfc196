"""kelvaron.Session: frames as numpy arrays, byte for byte the C++ runtime's, with its ground
truth, and failures as Python exceptions."""
import pathlib
import subprocess

import numpy as np
import pytest

import kelvaron


def _dumped(directory, index, camera):
    """Frame `index` of a run that kelvaron_frame_dump wrote into `directory`."""
    stem = directory / f"{index:04d}"
    width, height = camera
    return {
        "camera": np.fromfile(f"{stem}.camera", np.uint8).reshape(height, width, 3),
        "depth": np.fromfile(f"{stem}.depth", "<u2"),
        "raw_depth": np.fromfile(f"{stem}.raw", "<u2"),
        "confidence": np.fromfile(f"{stem}.confidence", np.uint8),
        "truth": np.fromfile(f"{stem}.truth", "<f4"),
    }


@pytest.mark.parametrize(
    "world,sensor,seed,camera,orientation",
    [
        ("room", "phone", 1, (640, 480), "portrait"),
        ("corridor", "phone", 9, (320, 240), "landscape-left"),
        ("tabletop", "ideal", 3, (160, 120), "portrait-upside-down"),
    ],
)
def test_frames_match_the_cpp_runtime_byte_for_byte(tmp_path, frame_dump, world, sensor, seed,
                                                    camera, orientation):
    frames = 4
    subprocess.run([frame_dump, world, sensor, str(seed), f"{camera[0]}x{camera[1]}", orientation,
                    str(frames), str(tmp_path)], check=True)
    timestamps = [line.split() for line in (tmp_path / "frames.txt").read_text().splitlines()]
    session = kelvaron.Session(world=world, sensor=sensor, seed=seed, camera=camera,
                               orientation=orientation)
    for i in range(frames):
        frame = session.step()
        expected = _dumped(tmp_path, i, camera)
        assert frame.camera.shape == (camera[1], camera[0], 3)
        assert frame.camera.dtype == np.uint8
        assert np.array_equal(frame.camera, expected["camera"]), f"camera of frame {i}"
        for name in ("depth", "raw_depth", "confidence"):
            array = getattr(frame, name)
            assert array.shape == (120, 160)
            assert array.tobytes() == expected[name].tobytes(), f"{name} of frame {i}"
        assert frame.truth.depth.tobytes() == expected["truth"].tobytes(), f"truth of frame {i}"
        assert [str(frame.index), str(frame.timestamp_ns),
                str(frame.raw_depth_timestamp_ns)] == timestamps[i]
        assert frame.orientation == orientation
        assert frame.tracking == "tracking"


def test_metres_views_and_read_only_arrays():
    frame = kelvaron.Session(world="room", camera=(160, 120)).step()
    assert frame.depth.dtype == np.uint16 and frame.depth_m.dtype == np.float32
    np.testing.assert_array_equal(frame.depth_m, frame.depth.astype(np.float32) * np.float32(0.001))
    np.testing.assert_array_equal(frame.raw_depth_m == 0, frame.raw_depth == 0)
    # Confidence is 0 exactly where the raw depth has none.
    np.testing.assert_array_equal(frame.confidence == 0, frame.raw_depth == 0)
    with pytest.raises(ValueError):
        frame.depth[0, 0] = 1
    # Arrays outlive the frame and the session that made them.
    depth = frame.depth
    copy = depth.copy()
    del frame
    np.testing.assert_array_equal(depth, copy)


def test_ground_truth_is_the_worlds():
    session = kelvaron.Session(world="room", sensor="ideal", camera=(160, 120))
    for _ in range(3):
        frame = session.step()
    truth = frame.truth
    hit = truth.surface >= 0
    assert hit.mean() > 0.99, "the room surrounds the camera"
    # The ideal sensor sees the true surfaces: within millimetres away from depth edges.
    seen = (frame.depth > 0) & hit
    error = np.abs(frame.depth_m - truth.depth)[seen]
    assert np.median(error) < 0.002
    assert np.mean(error < 0.02) > 0.85  # the smoothing softens the edges
    # Unit normals where a surface is hit, facing the camera, zero elsewhere.
    lengths = np.linalg.norm(truth.normals, axis=2)
    np.testing.assert_allclose(lengths[hit], 1.0, atol=1e-4)
    assert not truth.normals[~hit].any()
    # Pixels on the floor face up.
    floor = session.surfaces.index("floor")
    on_floor = truth.surface == floor
    assert on_floor.any()
    np.testing.assert_allclose(truth.normals[on_floor] - [0.0, 1.0, 0.0], 0.0, atol=1e-3)
    # The pose's position is where the intrinsics and the truth put the floor: a floor pixel
    # reprojected into the world lies at the floor's height (y = 0).
    ys, xs = np.nonzero(on_floor)
    k = frame.depth_intrinsics
    (fx, fy), (cx, cy) = k.focal_length, k.principal_point
    z = truth.depth[ys, xs]
    local = np.stack([(xs - cx) / fx * z, -(ys - cy) / fy * z, z, np.ones_like(z)])
    world = frame.sensor_pose @ local
    np.testing.assert_allclose(world[1], 0.0, atol=0.01)


def test_seeds_and_sensors_change_the_depth_as_they_should():
    def raw(**kwargs):
        return kelvaron.Session(world="room", camera=(160, 120), **kwargs).step().raw_depth
    np.testing.assert_array_equal(raw(seed=4), raw(seed=4))
    assert not np.array_equal(raw(seed=4), raw(seed=5))
    ideal = kelvaron.Session(world="room", sensor="ideal", camera=(160, 120)).step()
    assert ideal.truth is not None
    assert kelvaron.Session(world="room", truth=False).step().truth is None


def test_failures_are_python_exceptions_with_the_programs_message(tmp_path):
    bad_world = tmp_path / "bad.json"
    bad_world.write_text('{"surfaces": [{"name": "box", "type": "box", "size": "big"}]}')
    with pytest.raises(kelvaron.Error, match="bad.json"):
        kelvaron.Session(world=str(bad_world))
    with pytest.raises(kelvaron.Error, match="no-such-world"):
        kelvaron.Session(world="no-such-world")
    with pytest.raises(kelvaron.Error, match="no-such-profile"):
        kelvaron.Session(sensor="no-such-profile")
    with pytest.raises(kelvaron.Error, match="missing.mp4"):
        kelvaron.Session(dataset=str(tmp_path / "missing.mp4"))
    with pytest.raises(kelvaron.Error, match="camera image"):
        kelvaron.Session(camera=(0, 480))
    with pytest.raises(ValueError, match="orientation"):
        kelvaron.Session(orientation="sideways")
    with pytest.raises(TypeError):
        kelvaron.Session("room")  # settings are named
    session = kelvaron.Session(world="room", camera=(160, 120))
    session.close()
    with pytest.raises(kelvaron.Error, match="closed"):
        session.step()


def test_a_dataset_plays_its_frames_once(tmp_path, kelvaron_app):
    recording = tmp_path / "room.mp4"
    subprocess.run([kelvaron_app, "dataset", "record", "--world", "room", "--frames", "12",
                    "--camera", "160x120", "--out", str(recording)], check=True,
                   stdout=subprocess.DEVNULL)
    session = kelvaron.Session(dataset=str(recording))
    frames = []
    with pytest.raises(EOFError, match="room.mp4"):
        while True:
            frames.append(session.step())
    assert len(frames) == 12
    assert all(f.truth is None for f in frames)
    assert frames[0].camera.shape == (120, 160, 3)
    timestamps = [f.timestamp_ns for f in frames]
    assert timestamps == sorted(set(timestamps)), "every recorded frame once, in order"
    assert all((f.depth > 0).mean() > 0.5 for f in frames)
    with pytest.raises(ValueError, match="ground truth"):
        kelvaron.Session(dataset=str(recording), truth=True)
