import pytest

from tool import TOOL


def pytest_sessionstart(session):
    if not TOOL.exists():
        raise pytest.UsageError(f"{TOOL} is missing: build the tool first (tools/build.sh)")
