"""The runtime each build ships is the one its pins name: the tool's own runtime, as shipped (a
copy of its install folder, whose site-packages gains a sitecustomize module and a .pth file, one
of which `site` runs at start-up on each build), reports its
interpreter's, expat's and zlib's versions, whether its expat keeps the limits Debian's fixes put
on the memory a document may make it take, and the compiler that built it; the README states the
pinned ones."""
import json
import re
import subprocess
import sys

import pytest

from targets import ROOT, Native
from tool import pdf_bytes, python_names

PINS = ROOT / "requirements"


def pinned():
    """The versions the pins name: for the portable runtime, the upstream versions of the Debian
    sources it is built from; for the Windows one, what the distribution holds and the expat its
    pyexpat is built from."""
    portable = (PINS / "portable.txt").read_text(encoding="utf-8")
    windows = (PINS / "windows.txt").read_text(encoding="utf-8")

    def debian(pins, package):
        (version,) = set(re.findall(rf"^# debian-source {re.escape(package)}=(?:\d+:)?([\d.]+)[-+~.]", pins,
                                    re.MULTILINE))
        return version.removesuffix(".dfsg")

    held = dict(re.findall(r"(\w+)=([\d.]+)", re.search(r"^# holds (.*)$", windows, re.MULTILINE).group(1)))
    return {
        "portable": {"python": debian(portable, "python3.11"), "expat": debian(portable, "expat"),
                     "zlib": debian(portable, "zlib")},
        "windows": {**held, "expat": debian(windows, "expat")},
    }


# XML_AT_MAX_AMP: the allocation limit, which expat has only when built with XML_GE=1.
REPORT = ("import json, sys, pyexpat, zlib\nopen({path!r}, 'w').write(json.dumps({{"
          "'python': '%d.%d.%d' % sys.version_info[:3], 'expat': pyexpat.EXPAT_VERSION, "
          "'expat_limits': 'XML_AT_MAX_AMP' in dict(pyexpat.features), "
          "'zlib': zlib.ZLIB_RUNTIME_VERSION, 'build': sys.version}}))\n")


def site_packages(tool):
    """The site-packages of the runtime beside the executable `tool`."""
    (found,) = [p for p in (tool.parent / "runtime").rglob("site-packages") if p.is_dir()]
    return found


def system_python():
    """What the native build embeds: the system's own interpreter, reporting the same."""
    script = REPORT.format(path="/dev/stdout")
    out = subprocess.run([f"/usr/bin/{python_names()['name']}", "-I", "-c", script], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


@pytest.mark.short
def test_the_shipped_runtime_is_the_pinned_one(target, tmp_path):
    moved = target.relocated(tmp_path / "tool")
    if moved is None:
        pytest.skip("this target's tool is where its package put it")
    report = tmp_path / "versions.json"
    script = REPORT.format(path=target.path(report))
    (site_packages(moved.tool) / "sitecustomize.py").write_text(script)
    # Debian's own sitecustomize comes first on the native build's path; a .pth line runs there.
    (site_packages(moved.tool) / "zz-versions.pth").write_text("import sys; exec(" + repr(script) + ")\n")
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = moved.run("report.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0, result.stderr
    found = json.loads(report.read_text())
    if isinstance(target, Native):
        expected, compiler = system_python(), "GCC"
        expected.pop("build")
    else:
        expected = pinned()["windows" if target.windows else "portable"]
        expected = {**expected, "expat": f"expat_{expected['expat']}", "expat_limits": True}
        compiler = "MSC v." if target.windows else "Clang"
    assert {k: found[k] for k in expected} == expected
    assert compiler in found["build"], found["build"]


def test_readme_states_the_pinned_runtimes():
    versions = pinned()
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    portable_pin = re.search(r"^# debian-source (python3\.11=\S+)", (PINS / "portable.txt").read_text(), re.MULTILINE)
    package, revision = portable_pin.group(1).split("=")
    assert f"CPython {versions['portable']['python']} as Debian 12 patches it" in readme
    assert f"(`{package}` {revision})" in readme
    assert f"CPython {versions['windows']['python']}, the official embeddable distribution" in readme
    expat_pin = re.search(r"^# debian-source expat=(\S+)", (PINS / "windows.txt").read_text(), re.MULTILINE)
    assert f"(`expat` {expat_pin.group(1)})" in readme


if __name__ == "__main__":
    sys.exit(pytest.main([__file__]))
