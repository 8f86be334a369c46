"""Running the portable Linux tool as users of other distributions would: unpacked from its
tarball inside a Debian 11 or Debian 13 root (chroot, with the host's /tmp bound at the same
place, so that paths read the same inside and out), or the arm64 tarball under qemu-user.
tools/test-portable.sh makes the roots, unpacks the tarballs and names them in DOCINFO_TARGETS."""

import os
import subprocess
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build-portable"
# Where the tarball is unpacked inside each root.
INSIDE = "/opt/pdf-docinfo/pdf-docinfo"
# No locale, nothing of the caller's: a fresh login of another machine.
BARE_ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": "/root"}


@dataclass(frozen=True)
class Target:
    """One place the tool runs: `kind` "chroot" (the x86-64 tarball in the root `path`) or "qemu"
    (the arm64 tarball unpacked at `tool`, its libraries from the sysroot `path`)."""
    name: str
    kind: str
    path: Path
    tool: str

    def command(self, args, cwd, env, tool=None):
        tool = tool or self.tool
        variables = [f"{k}={v}" for k, v in env.items()]
        if self.kind == "chroot":
            return ["chroot", str(self.path), "/usr/bin/env", "-i", "-C", str(cwd), *variables, tool, *args]
        return ["env", "-i", *variables, "qemu-aarch64", "-L", str(self.path), tool, *args]

    def run(self, *args, input=b"", cwd, env=None, tool=None, timeout=120, preexec_fn=None):
        """Runs the tool with `args` in `cwd` (a path under /tmp), `input` on stdin and `env` over
        the bare environment; returns the CompletedProcess with bytes."""
        return subprocess.run(self.command([os.fsencode(a) for a in args], cwd, {**BARE_ENV, **(env or {})},
                                           tool),
                              input=input if isinstance(input, bytes) else input.encode(),
                              cwd=cwd, capture_output=True, timeout=timeout, preexec_fn=preexec_fn)

    def host_path(self, inside):
        """Where a path inside the root is on the host."""
        return self.path / str(inside).lstrip("/") if self.kind == "chroot" else Path(inside)


def targets():
    """The targets tools/test-portable.sh prepared: "name=kind:path[:tool]" separated by spaces."""
    found = []
    for item in os.environ.get("DOCINFO_TARGETS", "").split():
        name, place = item.split("=", 1)
        kind, path, *tool = place.split(":")
        found.append(Target(name, kind, Path(path), tool[0] if tool else INSIDE))
    return found


def package_roots():
    """The Debian roots tools/test-portable.sh prepared for installing the packages, oldest
    first: "name=path" separated by spaces."""
    return [(name, Path(path)) for name, path in
            (item.split("=", 1) for item in os.environ.get("DOCINFO_PACKAGE_ROOTS", "").split())]


def arm64_root():
    """The arm64 Debian root whose libraries qemu gives arm64 programs."""
    (root,) = [t.path for t in targets() if t.kind == "qemu"]
    return root
