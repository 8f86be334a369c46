"""The build's pinned runtimes and compiler are unpacked into a cache that outlives the build
tree; cmake/unpacked.py is what trusts that folder again, and only after comparing it with the
archive whose hash the build checked."""

import subprocess
import sys
import zipfile

import pytest

from tool import ROOT

UNPACKED = ROOT / "cmake" / "unpacked.py"
PREFIX = "org/example/runtime/"


def unpacked(archive, folder):
    return subprocess.run([sys.executable, "-I", UNPACKED, archive, PREFIX, folder],
                          capture_output=True, text=True)


@pytest.fixture
def archive(tmp_path):
    """A jar-like archive: no modes recorded, a program, a shared object, a module, and a file
    outside the prefix that is not unpacked."""
    path = tmp_path / "runtime.jar"
    with zipfile.ZipFile(path, "w") as jar:
        jar.writestr(PREFIX + "bin/python", b"#!/bin/sh\n")
        jar.writestr(PREFIX + "lib/libpython.so.1.0", b"\x7fELF")
        jar.writestr(PREFIX + "lib/os.py", b"import sys\n")
        jar.writestr("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n")
    return path


def state(folder):
    return sorted((p.relative_to(folder).as_posix(), p.read_bytes(), p.stat().st_mode & 0o777)
                  for p in folder.rglob("*") if p.is_file())


EXPECTED = [("bin/python", b"#!/bin/sh\n", 0o755), ("lib/libpython.so.1.0", b"\x7fELF", 0o755),
            ("lib/os.py", b"import sys\n", 0o644)]


def test_unpacks_the_prefix_with_programs_and_shared_objects_executable(archive, tmp_path):
    folder = tmp_path / "runtime"
    result = unpacked(archive, folder)
    assert result.returncode == 0, result.stderr
    assert state(folder) == EXPECTED


def test_a_folder_that_holds_the_archive_is_left_as_it_is(archive, tmp_path):
    folder = tmp_path / "runtime"
    unpacked(archive, folder)
    times = [p.stat().st_mtime_ns for p in sorted(folder.rglob("*"))]
    result = unpacked(archive, folder)
    assert (result.returncode, result.stdout) == (0, "")
    assert [p.stat().st_mtime_ns for p in sorted(folder.rglob("*"))] == times


@pytest.mark.parametrize("damage, reason", [
    (lambda f: (f / "lib/os.py").write_bytes(b"import evil\n"), "lib/os.py: content"),
    (lambda f: (f / "lib/os.py").write_bytes(b""), "lib/os.py: content"),
    (lambda f: (f / "bin/python").chmod(0o644), "bin/python: mode"),
    (lambda f: (f / "lib/os.py").unlink(), "lib/os.py: missing"),
    (lambda f: (f / "lib/sitecustomize.py").write_bytes(b"import evil\n"), "lib/sitecustomize.py: not in the archive"),
    (lambda f: (f / ".complete").touch(), ".complete: not in the archive"),
])
def test_a_folder_that_differs_in_any_way_is_unpacked_afresh(archive, tmp_path, damage, reason):
    folder = tmp_path / "runtime"
    unpacked(archive, folder)
    damage(folder)
    result = unpacked(archive, folder)
    assert result.returncode == 0, result.stderr
    assert reason in result.stdout
    assert state(folder) == EXPECTED


def test_a_member_that_would_leave_the_folder_is_refused(tmp_path):
    archive = tmp_path / "hostile.jar"
    with zipfile.ZipFile(archive, "w") as jar:
        jar.writestr(PREFIX + "../../escaped", b"x")
    result = unpacked(archive, tmp_path / "runtime")
    assert result.returncode != 0
    assert "would leave the folder" in result.stderr
    assert not (tmp_path / "escaped").exists() and not (tmp_path / "runtime").exists()


def test_wheel_modes_are_kept(tmp_path):
    archive = tmp_path / "tool.whl"
    with zipfile.ZipFile(archive, "w") as wheel:
        for name, mode in ((PREFIX + "zig", 0o100755), (PREFIX + "lib/readme.so.txt", 0o100644)):
            info = zipfile.ZipInfo(name)
            info.external_attr = mode << 16
            wheel.writestr(info, b"x")
    assert unpacked(archive, tmp_path / "out").returncode == 0
    assert [(n, m) for n, _, m in state(tmp_path / "out")] == [("lib/readme.so.txt", 0o644), ("zig", 0o755)]
