"""Kelvaron from Python: simulated AR sessions and recordings with frames as numpy arrays.

    import kelvaron
    session = kelvaron.Session(world="room", sensor="phone", seed=1)
    frame = session.step()
    frame.depth        # uint16 millimetres, 0 = none
    frame.truth.depth  # float32 metres, what the world truly is

    scores = kelvaron.evaluate(worlds=["room"], sensors=["phone", "ideal"], seeds=[1, 2])

See docs/python.md.
"""
from ._kelvaron import Error, Frame, GroundTruth, Intrinsics, Session
from .evaluation import evaluate, judges

__all__ = ["Error", "Frame", "GroundTruth", "Intrinsics", "Session", "evaluate", "judges"]
