import pytest

from wine import TOOL, start_wine, stop_wine


def pytest_sessionstart(session):
    if not TOOL.exists():
        raise pytest.UsageError(f"{TOOL} is missing: build it first (cmake --workflow --preset windows)")
    start_wine()


def pytest_sessionfinish(session):
    stop_wine()
