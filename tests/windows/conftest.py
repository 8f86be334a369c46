import subprocess

import pytest

from wine import PREFIX, TOOL, wine_env


def pytest_sessionstart(session):
    if not TOOL.exists():
        raise pytest.UsageError(f"{TOOL} is missing: build it first (tools/build-windows.sh)")
    # One Wine server, and Wine's own services, for the whole suite: started per run they cost
    # seconds. The first start in a new prefix creates it, which takes several seconds more;
    # taken here, once. What it leaves running must not hold the suite's pipes.
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    subprocess.run(["wineserver", "-p"], env=wine_env(), **quiet)  # or one runs already
    subprocess.run(["wine", "cmd", "/c", "exit"], env=wine_env(PREFIX), timeout=600, check=True,
                   **quiet)


def pytest_sessionfinish(session):
    subprocess.run(["wineserver", "-k"], env=wine_env(), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
