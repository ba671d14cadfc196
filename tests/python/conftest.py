"""Shared fixtures of the Python tests: the programs CTest names in the environment."""
import os
import shutil

import pytest


def _program(variable, fallback):
    path = os.environ.get(variable) or shutil.which(fallback)
    if not path:
        pytest.fail(f"{variable} names no program (run the tests through ctest)")
    return path


@pytest.fixture(scope="session")
def frame_dump():
    """The C++ tool that writes a run's frames as raw bytes."""
    return _program("KELVARON_FRAME_DUMP", "kelvaron_frame_dump")


@pytest.fixture(scope="session")
def kelvaron_app():
    """The kelvaron program."""
    return _program("KELVARON_PROGRAM", "kelvaron")
