"""Makes FOLDER hold exactly the files of the zip ARCHIVE (a jar or a wheel) under PREFIX, and
says so only after comparing them: every file's bytes with its member's (SHA-256), its
executable bit with the member's, and no file more or less. A folder that differs in any way
is unpacked afresh beside it and then put in its place. The caller has checked the archive's own
hash against its pin.

Usage: unpacked.py ARCHIVE PREFIX FOLDER

Members keep the Unix modes the archive records (wheels do); an archive that records none (a
jar) gets programs (bin/*) and shared objects (*.so, *.so.N) executable, everything else 0644.
"""
import hashlib
import os
import re
import shutil
import stat
import sys
import zipfile
from pathlib import Path

SHARED_OBJECT = re.compile(r"\.so(\.\d+)*$")


def members(archive, prefix):
    """The archive's files under `prefix`, as {path below prefix: ZipInfo}."""
    found = {}
    for info in archive.infolist():
        if info.is_dir() or not info.filename.startswith(prefix):
            continue
        relative = info.filename[len(prefix):]
        parts = relative.split("/")
        if not relative or any(part in ("", ".", "..") for part in parts) or relative.startswith("/"):
            raise SystemExit(f"{archive.filename}: member {info.filename!r} would leave the folder")
        found[relative] = info
    if not found:
        raise SystemExit(f"{archive.filename} has no files under {prefix!r}")
    return found


def executable(relative, info):
    mode = info.external_attr >> 16
    if stat.S_ISREG(mode):
        return bool(mode & 0o100)
    return relative.startswith("bin/") or bool(SHARED_OBJECT.search(relative))


def digest(stream):
    hasher = hashlib.sha256()
    for block in iter(lambda: stream.read(1 << 20), b""):
        hasher.update(block)
    return hasher.digest()


def differences(archive, files, folder):
    """What keeps `folder` from holding exactly `files`: a list of reasons, empty when none."""
    if not folder.is_dir():
        return ["absent"]
    present = {p.relative_to(folder).as_posix() for p in folder.rglob("*") if not p.is_dir()}
    reasons = [f"{name}: not in the archive" for name in sorted(present - files.keys())]
    reasons += [f"{name}: missing" for name in sorted(files.keys() - present)]
    for name in sorted(files.keys() & present):
        path = folder / name
        if path.is_symlink() or not path.is_file():
            reasons.append(f"{name}: not a plain file")
            continue
        if bool(path.stat().st_mode & 0o100) != executable(name, files[name]):
            reasons.append(f"{name}: mode")
        with archive.open(files[name]) as member, path.open("rb") as held:
            if digest(member) != digest(held):
                reasons.append(f"{name}: content")
    return reasons


def unpack(archive, files, folder):
    for name, info in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        with archive.open(info) as member, path.open("wb") as out:
            shutil.copyfileobj(member, out, 1 << 20)
        path.chmod(0o755 if executable(name, info) else 0o644)


def main(archive_path, prefix, folder):
    folder = Path(folder)
    with zipfile.ZipFile(archive_path) as archive:
        files = members(archive, prefix)
        reasons = differences(archive, files, folder)
        if not reasons:
            return 0
        if folder.exists():
            print(f"unpacking {folder} afresh: {reasons[0]}"
                  + (f" (and {len(reasons) - 1} more)" if len(reasons) > 1 else ""))
        fresh = folder.with_name(folder.name + ".new")
        shutil.rmtree(fresh, ignore_errors=True)
        unpack(archive, files, fresh)
        reasons = differences(archive, files, fresh)
        if reasons:
            raise SystemExit(f"{fresh} does not hold what {archive_path} holds: {reasons[0]}")
        shutil.rmtree(folder, ignore_errors=True)
        os.rename(fresh, folder)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__.split("\n\n")[1])
    sys.exit(main(*sys.argv[1:]))
