"""Where the suite runs the tool: each target is one build of it, run where its users run it.

DOCINFO_TARGETS names the targets, separated by spaces; unset, the suite runs the native build
alone.
  native                     build/pdf-docinfo (DOCINFO_BUILD names another build tree)
  windows                    build-windows/pdf-docinfo/pdf-docinfo.exe under Wine
  NAME=chroot:ROOT[:FORM]    the x86-64 portable build inside the Debian root ROOT, with the
                             host's /tmp bound at the same place, so paths read the same inside
                             and out, and nothing of the caller's environment
  NAME=qemu:ROOT[:FORM]      the arm64 portable build under qemu-user, its libraries from the
                             arm64 Debian root ROOT
FORM says how the portable build is laid out: "tarball" (the default) unpacked, or "deb" or
"rpm", the package's files unpacked where dpkg or rpm would put them.

DOCINFO_PACKAGE_ROOTS names the Debian roots that the packages are installed in ("name=path",
oldest first). A target is made ready (unpacked, mounts made) once per session."""

import copy
import json
import os
import shutil
import subprocess
from pathlib import Path

import wine

ROOT = Path(__file__).resolve().parent.parent
NATIVE = ROOT / os.environ.get("DOCINFO_BUILD", "build")
PORTABLE = ROOT / "build-portable"
# No locale, nothing of the caller's: a fresh login of another machine.
BARE_ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": "/root"}


def facts(build=NATIVE):
    """What the build tree `build` states of the product: name, version, summary, vendor, glibc
    floors ... (cmake/facts.cmake writes them to facts/facts.json)."""
    return json.loads((build / "facts" / "facts.json").read_text(encoding="utf-8"))


def started(tool, args, shell):
    """`tool` and `args`, started by bash when `shell`."""
    return ["/bin/bash", "-c", '"$@"; exit $?', "bash", tool, *args] if shell else [tool, *args]


class Target:
    """One build of the tool where it runs. `windows` says whether it is the Windows build;
    `short` whether it runs only the tests marked "short"; `unit_skips` the reasons for which a
    unit may skip where it runs."""
    windows = False
    short = False
    unit_skips = frozenset()

    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name

    def prepare(self):
        """Makes the target ready to run; done once per session."""

    def release(self):
        """Undoes what prepare() did outside the build tree."""

    def environment(self, overrides):
        """The environment of a run: the target's own, then `overrides`."""
        return {**os.environ, **(overrides or {})}

    def command(self, args, cwd, env=None, shell=False):
        """The command that runs the tool with `args` in `cwd` and `env` over the target's
        environment, for the runs that need their own process handling; with `shell`, started
        by bash where the tool runs, as a user at a prompt starts it."""
        raise NotImplementedError

    def run(self, *args, input=b"", cwd, env=None, timeout=120, preexec_fn=None):
        """Runs the tool with `args` (str or bytes) in `cwd`, `input` on stdin and `env` over the
        target's environment; returns the CompletedProcess with bytes."""
        return subprocess.run(self.command([os.fsencode(a) for a in args], cwd, env),
                              input=input if isinstance(input, bytes) else input.encode(), env=self.process_env(env),
                              cwd=cwd, capture_output=True, timeout=timeout, preexec_fn=preexec_fn)

    def process_env(self, env=None):
        """The environment of the process command() names: this one's, when the command sets
        the tool's itself."""
        return None

    def relocated(self, folder):
        """This target with a copy of its tool's install folder placed at `folder` (a new host
        path under the suite's temporary directory), or None where the tool does not move so."""
        return None

    def run_units(self, cwd):
        """Runs the build's units of its plain C++ (plain_test, built beside the tool by the
        same compiler) where the tool runs, in `cwd`; returns the CompletedProcess."""
        return subprocess.run([self.units, "--gtest_brief=1"], cwd=cwd, capture_output=True, timeout=120)

    def path(self, host_path):
        """`host_path` as the tool names it."""
        return str(host_path)

    def paths(self, *host_paths):
        """A search path of `host_paths` as the tool's platform writes one."""
        return ":".join(map(self.path, host_paths))

    def text(self, text):
        """`text` as the tool prints it."""
        return text

    def echo(self, host_path, ext=".pdf"):
        """The two echo lines for `host_path`."""
        return self.text(f"file path: {self.path(host_path)}\nfile extension:{ext}\n")


class Native(Target):
    """The build in build/ (or DOCINFO_BUILD's tree), run as it is, in this machine's
    environment."""

    def __init__(self, name="native", tool=NATIVE / "pdf-docinfo"):
        super().__init__(name)
        self.tool = tool
        self.folder = tool.parent / "runtime"
        self.units = tool.parent / "plain_test"

    def prepare(self):
        if not self.tool.exists():
            raise FileNotFoundError(f"{self.tool} is missing: build the tool first (tools/build.sh)")

    def command(self, args, cwd, env=None, shell=False):
        return started(os.fsencode(self.tool), args, shell)

    def relocated(self, folder):
        # The build tree's tool finds the environment runtime/ beside itself: copied, its links
        # to the system's interpreter kept.
        folder.mkdir(parents=True)
        shutil.copy2(self.tool, folder / self.tool.name)
        shutil.copytree(self.folder, folder / "runtime", symlinks=True)
        return Native(self.name, tool=folder / self.tool.name)

    def process_env(self, env=None):
        return self.environment(env)


class Windows(Target):
    """The Windows folder under Wine, in the suite's Wine prefix, through pipes."""
    windows = True
    # Wine makes no symbolic links for Windows programs, so no link can stand at the copy's name.
    unit_skips = frozenset({"this system makes no links for this user"})

    def __init__(self, name="windows", tool=wine.TOOL):
        super().__init__(name)
        self.tool = tool
        self.folder = tool.parent
        self.units = wine.BUILD / "plain_test.exe"

    def prepare(self):
        if not self.tool.exists():
            raise FileNotFoundError(f"{self.tool} is missing: build it first (cmake --workflow --preset windows)")
        wine.start_wine()

    def release(self):
        wine.stop_wine()

    def environment(self, overrides):
        return wine.wine_env(**(overrides or {}))

    def process_env(self, env=None):
        return self.environment(env)

    def command(self, args, cwd, env=None, shell=False):
        # No shell to start it: Wine starts Windows programs only.
        return ["wine", str(self.tool), *args]

    def run(self, *args, input=b"", cwd, env=None, timeout=120, preexec_fn=None):
        return wine.run(*args, input=input, cwd=cwd, env=self.environment(env), tool=self.tool, timeout=timeout)

    def run_units(self, cwd):
        return wine.run("--gtest_brief=1", cwd=cwd, env=self.environment(None), tool=self.units)

    def relocated(self, folder):
        shutil.copytree(self.folder, folder)
        return Windows(self.name, tool=folder / self.tool.name)

    def path(self, host_path):
        return wine.windows_path(host_path)

    def paths(self, *host_paths):
        return ";".join(map(self.path, host_paths))

    def text(self, text):
        return wine.crlf(text)


def portable_file(pattern):
    """The one file of build-portable/ that matches `pattern`."""
    (found,) = PORTABLE.glob(pattern)
    return found


# What each form of each architecture unpacks, and where the tool then is in the tree.
FORMS = {
    "tarball": (lambda arch: portable_file(f"pdf-docinfo-*-linux-{arch}.tar.xz"),
                lambda file, tree: ["tar", "-xJf", file, "-C", tree], "pdf-docinfo/pdf-docinfo"),
    "deb": (lambda arch: portable_file(f"pdf-docinfo_*_{DEBIAN_ARCH[arch]}.deb"),
            lambda file, tree: ["dpkg-deb", "-x", file, tree], "usr/bin/pdf-docinfo"),
    "rpm": (lambda arch: portable_file(f"pdf-docinfo-*.{arch}.rpm"),
            lambda file, tree: ["sh", "-c", f"rpm2cpio '{file}' | cpio -idm --quiet -D '{tree}'"],
            "usr/bin/pdf-docinfo"),
}
DEBIAN_ARCH = {"x86_64": "amd64", "aarch64": "arm64"}


class Portable(Target):
    """The portable build of `arch`, in the form `form`, unpacked into `tree` (a host path)."""
    arch = ""

    def __init__(self, name, root, form, tree):
        super().__init__(name)
        self.root = Path(root)
        self.form = form
        self.tree = tree
        self.tool_in_tree = FORMS[form][2]
        # The tool's own folder, where nothing may be written.
        self.folder = (tree / self.tool_in_tree).resolve().parent if form == "tarball" else tree / "usr/lib/pdf-docinfo"
        # The arm64 build, and the packages, whose files are the tarball's, run the short set.
        self.short = self.arch != "x86_64" or form != "tarball"
        self.units = PORTABLE / self.arch / "plain_test"

    def prepare(self):
        package, unpack, _ = FORMS[self.form]
        shutil.rmtree(self.tree, ignore_errors=True)
        self.tree.mkdir(parents=True)
        subprocess.run(unpack(package(self.arch), self.tree), check=True)

    def environment(self, overrides):
        return {**BARE_ENV, **(overrides or {})}

    def relocated(self, folder):
        # The tarball's folder moves as a whole; a package's tool is where its package put it.
        if self.form != "tarball":
            return None
        shutil.copytree(self.folder, folder, symlinks=True)
        moved = copy.copy(self)
        moved.folder = folder
        moved.tool = folder / Path(self.tool_in_tree).name
        # The suite's temporary directory is at the same place inside a root (mount_test_places).
        moved.inside = str(moved.tool)
        return moved


class InRoot(Portable):
    """The x86-64 portable build, unpacked under /opt inside a Debian root and run there."""
    arch = "x86_64"

    def __init__(self, name, root, form="tarball"):
        super().__init__(name, root, form, Path(root) / "opt" / name)
        self.inside = f"/opt/{name}/{self.tool_in_tree}"

    def prepare(self):
        mount_test_places(self.root)
        super().prepare()

    def release(self):
        shutil.rmtree(self.tree, ignore_errors=True)
        unmount_test_places(self.root)

    def command(self, args, cwd, env=None, shell=False):
        return self.in_root(self.inside, args, cwd, env, shell)

    def in_root(self, program, args, cwd, env=None, shell=False):
        """The command that runs `program` (a path inside the root) there, as command() runs the
        tool."""
        variables = [f"{k}={v}" for k, v in self.environment(env).items()]
        return ["chroot", str(self.root), "/usr/bin/env", "-i", "-C", str(cwd), *variables,
                *started(program, args, shell)]

    def run_units(self, cwd):
        shutil.copy(self.units, self.tree / self.units.name)
        return subprocess.run(self.in_root(f"/opt/{self.name}/{self.units.name}", ["--gtest_brief=1"], cwd),
                              capture_output=True, timeout=120)


class Emulated(Portable):
    """The arm64 portable build, unpacked in build-portable/test/, run by qemu-user with the
    libraries of an arm64 Debian root."""
    arch = "aarch64"

    def __init__(self, name, root, form="tarball"):
        super().__init__(name, root, form, PORTABLE / "test" / name)
        self.tool = self.tree / self.tool_in_tree

    def command(self, args, cwd, env=None, shell=False):
        return self.emulated(self.tool, args, env, shell)

    def emulated(self, program, args, env=None, shell=False):
        """The command that runs the arm64 `program` under qemu, as command() runs the tool."""
        variables = [f"{k}={v}" for k, v in self.environment(env).items()]
        return ["env", "-i", *variables, *started("qemu-aarch64", ["-L", str(self.root), str(program), *args], shell)]

    def run_units(self, cwd):
        return subprocess.run(self.emulated(self.units, ["--gtest_brief=1"]), cwd=cwd, capture_output=True,
                              timeout=300)


def mounted(point):
    """Whether something is mounted at `point` (os.path.ismount misses a bind mount from the same
    file system)."""
    with open("/proc/self/mounts") as mounts:
        return any(line.split()[1] == str(point) for line in mounts)


def mount_test_places(root):
    """Gives the Debian root `root` a /proc (the loader needs it for $ORIGIN) and the host's /tmp
    (where the tests' files are) at the same place; done once however often asked."""
    for kind, source, point in (("proc", "proc", root / "proc"), ("bind", "/tmp", root / "tmp")):
        if not mounted(point):
            options = ["-t", "proc"] if kind == "proc" else ["--bind"]
            subprocess.run(["mount", *options, source, point], check=True)


def unmount_test_places(root):
    for point in (root / "tmp", root / "proc"):
        while mounted(point):
            if subprocess.run(["umount", point]).returncode != 0:
                subprocess.run(["umount", "-l", point], check=True)


KINDS = {"chroot": InRoot, "qemu": Emulated}


def targets():
    """The targets DOCINFO_TARGETS names, in its order."""
    found = []
    for item in os.environ.get("DOCINFO_TARGETS", "native").split():
        if item == "native":
            found.append(Native())
        elif item == "windows":
            found.append(Windows())
        else:
            name, place = item.split("=", 1)
            kind, root, *form = place.split(":")
            found.append(KINDS[kind](name, root, *form))
    return found


def package_roots():
    """The Debian roots for installing the packages, oldest first: (name, path) pairs."""
    return [(name, Path(path)) for name, path in
            (item.split("=", 1) for item in os.environ.get("DOCINFO_PACKAGE_ROOTS", "").split())]
