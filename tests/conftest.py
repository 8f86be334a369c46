import os
import pwd
import shutil
import tempfile
from dataclasses import dataclass
from pathlib import Path

import pytest

from tool import TOOL


OTHER_SUITES = [Path(__file__).resolve().parent / name for name in ("windows", "portable")]


def pytest_collection_finish(session):
    # The Windows and portable suites (tests/windows, tests/portable) test their builds;
    # everything else this one.
    linux_items = [i for i in session.items if not set(OTHER_SUITES) & set(Path(i.fspath).parents)]
    if linux_items and not TOOL.exists():
        raise pytest.UsageError(f"{TOOL} is missing: build the tool first (tools/build.sh)")


@dataclass
class Unprivileged:
    """Running the tool as the user nobody: a copy of the tool and its runtime that nobody can
    reach, and fresh directories owned by nobody."""
    tool: Path
    home: Path
    uid: int
    gid: int

    def become(self):
        os.setgroups([])
        os.setgid(self.gid)
        os.setuid(self.uid)

    def directory(self, name):
        path = self.home / name
        path.mkdir()
        os.chown(path, self.uid, self.gid)
        return path

    def own(self, path):
        os.chown(path, self.uid, self.gid, follow_symlinks=False)


@pytest.fixture(scope="session")
def nobody():
    if os.geteuid() != 0:
        pytest.skip("acting as an unprivileged user needs root")
    user = pwd.getpwnam("nobody")
    home = Path(tempfile.mkdtemp(prefix="docinfo-nobody-", dir="/tmp"))
    os.chmod(home, 0o755)
    shutil.copy2(TOOL, home / TOOL.name)
    shutil.copytree(TOOL.parent / "runtime", home / "runtime", symlinks=True)
    yield Unprivileged(home / TOOL.name, home, user.pw_uid, user.pw_gid)
    shutil.rmtree(home)
