"""Copies files out of a source tarball: source_texts.py TARBALL OUT MEMBER=NAME... writes each
MEMBER (a path inside the source tree, below its top folder) to OUT/NAME."""
import sys
import tarfile
from pathlib import Path

wanted = dict(argument.split("=", 1) for argument in sys.argv[3:])
with tarfile.open(sys.argv[1]) as tarball:
    for member in tarball:
        name = member.name.split("/", 1)[-1]
        if name in wanted:
            Path(sys.argv[2], wanted.pop(name)).write_bytes(tarball.extractfile(member).read())
if wanted:
    sys.exit(f"not in the source: {', '.join(wanted)}")
