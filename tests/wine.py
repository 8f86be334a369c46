"""Running the Windows build of the tool under Wine, as a user would run it on Windows."""

import os
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = ROOT / "build-windows"
FOLDER = BUILD / "pdf-docinfo"
TOOL = FOLDER / "pdf-docinfo.exe"
# The suite's own Wine prefix; its first start creates it.
PREFIX = BUILD / "wineprefix"
# The official Windows python.exe that came with the runtime (the build links to it), to play
# another program; run with -B, as it lives in the cache of pinned artefacts, which must hold
# only what its archive holds.
PYTHON = BUILD / "cpython" / "python.exe"


def runtime_names():
    """The runtime's file names, from the Python version the build states (facts/facts.json):
    its DLL, its zipped standard library and the ._pth file its start-up would read."""
    from targets import facts  # targets imports this module
    tag = facts(BUILD)["python"]["tag"]
    return {"dll": f"python{tag}.dll", "zip": f"python{tag}.zip", "pth": f"python{tag}._pth"}


def wine_env(prefix=PREFIX, **extra):
    """The environment of a Wine run: no display, no Wine messages, and the VC runtime only as
    the folder ships it (Wine's built-in one would hide a missing DLL)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "DISPLAY"))}
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all",
               WINEDLLOVERRIDES="vcruntime140=n;vcruntime140_1=n")
    env.update(extra)
    return env


def start_wine(prefix=PREFIX):
    """Starts one Wine server, and Wine's own services, for many runs: started per run they
    cost seconds. The first start in a new prefix creates it, several seconds more. What stays
    running must not hold the caller's pipes."""
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    if not Path(prefix).is_dir():
        # A persistent server cannot start without its prefix: the first run makes it, and its
        # server, which is not persistent, is let go.
        subprocess.run(["wine", "cmd", "/c", "exit"], env=wine_env(prefix), timeout=600, check=True, **quiet)
        subprocess.run(["wineserver", "-w"], env=wine_env(prefix), timeout=600, **quiet)
    subprocess.run(["wineserver", "-p"], env=wine_env(prefix), **quiet)  # or one runs already
    subprocess.run(["wine", "cmd", "/c", "exit"], env=wine_env(prefix), timeout=600, check=True,
                   **quiet)


def stop_wine(prefix=PREFIX):
    subprocess.run(["wineserver", "-k"], env=wine_env(prefix), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def windows_path(path):
    """`path` as Windows programs see it under Wine: / is drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


def run(*args, input=b"", cwd=None, env=None, tool=TOOL, timeout=120):
    """Runs the tool under Wine with `args` and `input` on stdin, through pipes (Wine needs
    pipes or a console for all three standard handles); returns the CompletedProcess.

    The tool never ends with a failure status without writing a word (its first line, or a
    report on standard error); Wine, which now and then fails to start a program under load,
    does (status 1, and once 66). Such a start is tried again, twice at most."""
    for _ in range(3):
        result = subprocess.run(["wine", str(tool), *args],
                                input=input if isinstance(input, bytes) else input.encode(),
                                capture_output=True, cwd=cwd, env=env or wine_env(), timeout=timeout)
        if result.returncode == 0 or result.stdout or result.stderr:
            break
    return result


def crlf(text):
    """Printed lines end with CR LF on Windows."""
    return text.replace("\n", "\r\n")


def echo(path, ext=".pdf"):
    """The two echo lines for the Linux path `path`, in its Windows form."""
    return crlf(f"file path: {windows_path(path)}\nfile extension:{ext}\n")
