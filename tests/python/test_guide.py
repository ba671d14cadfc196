"""The code of docs/python.md runs as written and shows what it says."""
import os
import pathlib
import re

import numpy as np

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"


def python_blocks(text):
    return re.findall(r"^```python\n(.*?)^```", text, flags=re.S | re.M)


def test_the_guides_example_runs_and_the_error_grows_with_distance(tmp_path, monkeypatch):
    blocks = python_blocks(GUIDE.read_text())
    assert len(blocks) >= 3
    monkeypatch.chdir(tmp_path)
    scope = {}
    for block in blocks:
        exec(compile(block, str(GUIDE), "exec"), scope)
    assert (tmp_path / "depth-error.png").stat().st_size > 10_000
    # The phone profile's error grows with distance: far pixels are worse than near ones.
    errors = scope["median_error_mm"]
    assert len(errors) >= 4
    assert errors[-1] > 2 * errors[0]
    assert np.median(np.abs(scope["error"])) < 0.05
    # The evaluation example's cluster gave the local document (its own assert), with a cell
    # for each sensor, seed and demo.
    assert len(scope["spread"]["cells"]) == 2 * 2 * 2
