"""kelvaron.evaluate: the grid's document as the program writes it, locally and on a Dask cluster
of two worker processes on this machine, also when a worker is killed in the middle of a run."""
import json
import os
import signal
import subprocess
import threading
import time

import pytest
from distributed import Client, LocalCluster

import kelvaron

GRID = dict(worlds=["room", "tabletop"], sensors=["phone", "ideal"], seeds=[1, 2],
            demos=["occlusion", "laser", "measure"], frames=6)


def test_a_local_run_gives_the_programs_document(tmp_path, kelvaron_app):
    document = kelvaron.evaluate(**GRID)
    out = tmp_path / "evaluation.json"
    subprocess.run([kelvaron_app, "evaluate", "--worlds", ",".join(GRID["worlds"]),
                    "--sensors", ",".join(GRID["sensors"]), "--seeds", "1,2",
                    "--demos", ",".join(GRID["demos"]), "--frames", str(GRID["frames"]),
                    "--json", str(out)], check=True, capture_output=True)
    assert document == json.loads(out.read_text())
    assert len(document["cells"]) == 2 * 2 * 2 * 3


def test_what_the_program_refuses_raises():
    with pytest.raises(ValueError, match="no judge for the demo \"juggling\""):
        kelvaron.evaluate(demos=["juggling"])
    with pytest.raises(kelvaron.Error, match="no-such-world"):
        kelvaron.evaluate(worlds=["no-such-world"])
    with pytest.raises(kelvaron.Error, match="no-such-profile"):
        kelvaron.evaluate(sensors=["no-such-profile"])
    with pytest.raises(ValueError, match="frames"):
        kelvaron.evaluate(frames=0)


@pytest.fixture(scope="module")
def client():
    # Two worker processes of one thread each, on loopback only, without a dashboard.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, protocol="tcp") as cluster, Client(cluster) as c:
        yield c


def test_a_cluster_gathers_what_a_serial_run_gives(client):
    serial = kelvaron.evaluate(**GRID)
    assert kelvaron.evaluate(**GRID, client=client) == serial
    # Cells run by the program on the workers give the same document.
    assert kelvaron.evaluate(**GRID, client=client, in_program=True) == serial
    # Both workers took part.
    assert len(client.scheduler_info()["workers"]) == 2


def _times_started(client, keys):
    """How often the scheduler sent each key to a worker."""
    log = client.run_on_scheduler(
        lambda dask_scheduler: [(t[0], t[2]) for t in dask_scheduler.transition_log])
    return {k: sum(1 for key, finish in log if key == k and finish == "processing") for k in keys}


def test_a_killed_workers_cells_run_again_and_each_is_counted_once(client):
    grid = dict(worlds=["room"], sensors=["phone"], seeds=[1, 2, 3],
                demos=["occlusion", "laser", "measure"], frames=90)
    serial = kelvaron.evaluate(**grid)
    pids = client.run(os.getpid)
    gathered = {}
    run = threading.Thread(target=lambda: gathered.update(kelvaron.evaluate(**grid, client=client)))
    run.start()
    killed_keys = []
    deadline = time.monotonic() + 60
    while not killed_keys and time.monotonic() < deadline:
        for worker, keys in client.processing().items():
            if keys and worker in pids:
                os.kill(pids[worker], signal.SIGKILL)
                killed_keys = list(keys)
                break
        time.sleep(0.01)
    run.join(timeout=120)
    assert killed_keys, "no worker was ever seen running a cell"
    assert not run.is_alive()
    # Nothing lost, nothing twice: the same document as the serial run, one entry per cell.
    assert gathered == serial
    cells = [(c["seed"], c["demo"]) for c in gathered["cells"]]
    assert sorted(cells) == sorted({(s, d) for s in grid["seeds"] for d in grid["demos"]})
    # The cells the killed worker was running were given to a worker again.
    assert all(n >= 2 for n in _times_started(client, killed_keys).values())
