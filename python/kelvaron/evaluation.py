"""kelvaron.evaluate: every demo's ground-truth scores over a grid of worlds, sensor profiles and
seeds, here or on a Dask cluster, as the JSON document `kelvaron evaluate --json` writes.

The cell (one world, profile, seed and demo) is the unit of work: pure and reseeded from its own
seed, so it gives the same scores in any process and in any order. Locally the cells run one
after another in this process; with a Dask client they are mapped onto its workers and gathered
back in the grid's order, and the document is made from them exactly as a local run makes it.
A worker that dies takes its running cells with it; the scheduler gives them to another worker,
and each cell's result is gathered once.
"""
import json
import os
import pathlib
import shutil
import subprocess
import zlib

from . import _kelvaron

__all__ = ["evaluate", "run_cell", "run_cell_in_program", "judges"]


def judges():
    """The demos with a ground-truth judge: [{"demo", "judge", "measures"}, ...]."""
    return _kelvaron.judges()


def run_cell(cell):
    """Runs one cell (its JSON text) in this process: {"result": JSON text} or {"error": why}.

    A cell that cannot run (a world that does not load) is an answer, not an exception, so a
    cluster does not try it again; an exception means the cell's process is in trouble."""
    try:
        return {"result": _kelvaron.run_cell(cell)}
    except _kelvaron.Error as e:
        return {"error": str(e)}


def _program():
    """The kelvaron program: $KELVARON_PROGRAM, the one installed with this module, or PATH's."""
    named = os.environ.get("KELVARON_PROGRAM")
    if named:
        return named
    # PREFIX/lib/python3/dist-packages/kelvaron/evaluation.py -> PREFIX/bin/kelvaron
    beside = pathlib.Path(__file__).resolve().parents[4] / "bin" / "kelvaron"
    if beside.is_file():
        return str(beside)
    found = shutil.which("kelvaron")
    if not found:
        raise FileNotFoundError("no kelvaron program: set KELVARON_PROGRAM or put it on PATH")
    return found


def run_cell_in_program(cell):
    """Runs one cell in a child process of the kelvaron program (`kelvaron evaluate --cell`),
    for workers that have the program but not this module's libraries; answers as run_cell."""
    done = subprocess.run([_program(), "evaluate", "--cell", cell], capture_output=True,
                          text=True, check=False)
    if done.returncode == 0:
        return {"result": done.stdout.strip()}
    last_words = done.stderr.strip().splitlines()
    return {"error": last_words[-1] if last_words else f"exit status {done.returncode}"}


def _list(value, what):
    if isinstance(value, (str, int)):
        return [value]
    values = list(value)
    if not values and what != "demos":
        raise ValueError(f"{what} names at least one")
    return values


def evaluate(worlds=("room",), sensors=("phone",), seeds=(1,), demos=None, frames=30,
             client=None, in_program=False, retries=2):
    """The grid's scores as the document `kelvaron evaluate --json` writes (a dict).

    worlds, sensors, seeds and demos are lists (or one value each); demos None judges every
    demo that has a judge (see judges()). With `client` (a dask.distributed.Client) the cells
    run on its workers, `retries` more times each if they raise; `in_program` runs each cell in
    the kelvaron program instead of in the process that takes it."""
    grid = dict(worlds=[str(w) for w in _list(worlds, "worlds")],
                sensors=[str(s) for s in _list(sensors, "sensors")],
                seeds=[int(s) for s in _list(seeds, "seeds")],
                demos=[str(d) for d in _list(demos or [], "demos")],
                frames=int(frames))
    cells = _kelvaron.grid_cells(**grid)
    cell_function = run_cell_in_program if in_program else run_cell
    if client is None:
        answers = [cell_function(cell) for cell in cells]
    else:
        # One key per cell of the grid, so that equal cells are still counted apart.
        keys = [f"kelvaron-cell-{i}-{zlib.crc32(cell.encode()):08x}" for i, cell in enumerate(cells)]
        futures = client.map(cell_function, cells, key=keys, retries=retries)
        answers = client.gather(futures)
    document = _kelvaron.grid_document(
        grid["worlds"], grid["sensors"], grid["seeds"], grid["demos"], grid["frames"], cells,
        [a.get("result") for a in answers], [a.get("error", "") for a in answers])
    return json.loads(document)
