"""Gives every member of Debian packages' outer ar archive the mode 0644, as dpkg-deb writes
them: cpack gives them the builder's umask's, so that the packages of two builders differed in
those bytes alone. Run by cpack on the packages it made (packaging/deb_modes.cmake).

Usage: deb_modes.py PACKAGE...
"""
import sys

MAGIC = b"!<arch>\n"
HEADER = 60
MODE = slice(40, 48)
SIZE = slice(48, 58)


def fix(path):
    """Rewrites, in place, the mode field of each member header of the ar archive at `path`."""
    with open(path, "r+b") as package:
        if package.read(len(MAGIC)) != MAGIC:
            raise SystemExit(f"{path}: not an ar archive")
        offset = len(MAGIC)
        while True:
            package.seek(offset)
            header = package.read(HEADER)
            if not header:
                return
            if len(header) != HEADER or header[58:] != b"`\n":
                raise SystemExit(f"{path}: a damaged member header at {offset}")
            size = int(header[SIZE].decode("ascii"))
            package.seek(offset + MODE.start)
            package.write(b"100644".ljust(MODE.stop - MODE.start))
            offset += HEADER + size + (size & 1)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__.split("\n\n")[1])
    for argument in sys.argv[1:]:
        fix(argument)
