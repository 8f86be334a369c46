"""veraPDF, the validator that archives and accessibility checkers use, for the suites: the
small Java runner in tests/verapdf (Maven's org.verapdf:validation-model, pinned in its pom.xml)
is built once into build/verapdf, with Maven and the Java 17 of the machine."""

import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "tests" / "verapdf"
OUT = ROOT / "build" / "verapdf"


def classpath():
    """The runner's class path, built first when missing or older than its sources."""
    jar = OUT / "target" / "validate-1.jar"
    sources = [SOURCE / "pom.xml", *sorted((SOURCE / "src").rglob("*.java"))]
    if not jar.exists() or any(s.stat().st_mtime > jar.stat().st_mtime for s in sources):
        subprocess.run(["mvn", "-q", "-B", "-Dstyle.color=never", "-f", SOURCE / "pom.xml", "package", "dependency:copy-dependencies",
                        f"-DoutputDirectory={OUT / 'lib'}"], check=True, stdin=subprocess.DEVNULL)
    return f"{jar}:{OUT / 'lib'}/*"


def validate(files):
    """Validates each (flavour, path) of `files` (flavours as veraPDF names them: 1a, 2b, 3b,
    ua1, ua2 ...) in one run; returns, in order, "ok" or the failed rules and their messages."""
    request = "".join(f"{flavour}\t{path}\n" for flavour, path in files)
    done = subprocess.run(["java", "-cp", classpath(), "docinfo.Validate"], input=request, text=True,
                          capture_output=True, check=True, timeout=600)
    results = done.stdout.splitlines()
    assert len(results) == len(files), done.stderr
    return results
