"""Other PDF projects' test files, as real documents to measure copies on: the PDF files inside
pinned source archives of pypdf and pikepdf (from PyPI) and of qpdf, pdfminer and pikepdf (the
upstream tarballs of Debian's source packages). Each archive is checked against its SHA-256
before it is opened; its PDF files are unpacked, flat, into build/bench/corpus/<archive>/. The
archives are kept in the build's cache of pinned artefacts (PDF_DOCINFO_CACHE, else ~/.cache/
and the tool's name), so that a new clone fetches none again.
Many of qpdf's are damaged on purpose: the tool refuses some of them, as it should.

    build/dev/bin/python bench/corpus.py      # prints the corpus directory
"""
import hashlib
import json
import os
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "build" / "bench" / "corpus"


def pinned_cache():
    """The cache of pinned artefacts as cmake/pinned.cmake names it: the environment's
    PDF_DOCINFO_CACHE, else ~/.cache/ followed by the tool's name (the build's facts)."""
    if os.environ.get("PDF_DOCINFO_CACHE"):
        return Path(os.environ["PDF_DOCINFO_CACHE"])
    facts = json.loads((ROOT / "build" / "facts" / "facts.json").read_text(encoding="utf-8"))
    return Path.home() / ".cache" / facts["name"]


DOWNLOADS = pinned_cache() / "corpus"

# (where from, what to ask for, the file that comes, its SHA-256)
ARCHIVES = [
    ("pypi", "pypdf==7.3.1", "pypdf-7.3.1.tar.gz",
     "b4ff1c72c540a8491e7bab197e34eb4f21db5d92e4c962a66b1cf4abf336e234"),
    ("pypi", "pikepdf==9.11.0", "pikepdf-9.11.0.tar.gz",
     "5ad6bffba08849c21eee273ba0b6fcd4b6a9cff81bcbca6988f87a765ba62163"),
    ("debian", "qpdf", "qpdf_11.3.0.orig.tar.gz",
     "547cee67de77b5c4ef4917e57d2db9c848cfe3aa950361f68d36367a3a03936e"),
    ("debian", "pdfminer", "pdfminer_20221105+dfsg.orig.tar.xz",
     "f1f162956168a27fb3be36072f2cc746d2a2de8a6dd2d44c60a6cc6f21c62f9c"),
    ("debian", "pikepdf", "pikepdf_6.0.0+dfsg.orig.tar.xz",
     "eafb9426030404593164613abcd8e032954e10bcbe175a891002e4f9aeba0e97"),
]


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def fetch(source, wanted, name, expected):
    """The archive `name`, downloaded once into the cache and checked every time."""
    path = DOWNLOADS / name
    if not path.exists():
        DOWNLOADS.mkdir(parents=True, exist_ok=True)
        if source == "pypi":
            with tempfile.NamedTemporaryFile("w", suffix=".txt") as requirement:
                requirement.write(f"{wanted} --hash=sha256:{expected}\n")
                requirement.flush()
                subprocess.run([sys.executable, "-m", "pip", "download", "-q", "--no-deps", "--no-binary", ":all:",
                                "--require-hashes", "-r", requirement.name, "-d", DOWNLOADS], check=True)
        else:
            with tempfile.TemporaryDirectory() as work:
                pins = Path(work) / "pins"
                pins.write_text(f"# debian-source {wanted} {name} sha256={expected}\n")
                subprocess.run(["bash", ROOT / "cmake" / "debian-source.sh", pins, work, sys.executable], check=True)
                (Path(work) / name).rename(path)
    if sha256(path) != expected:
        path.unlink()
        raise SystemExit(f"{name}: not the pinned archive (SHA-256 differs); removed")
    return path


def unpack(archive, into):
    """The archive's PDF files into `into`, each named by its path inside with "/" as "__"."""
    into.mkdir(parents=True, exist_ok=True)
    for old in into.iterdir():
        old.unlink()
    with tarfile.open(archive) as tar:
        for member in tar:
            if member.isfile() and member.name.lower().endswith(".pdf"):
                (into / member.name.replace("/", "__")).write_bytes(tar.extractfile(member).read())


def corpus():
    """The corpus directory, made when missing."""
    for source, wanted, name, expected in ARCHIVES:
        into = CORPUS / name.split(".tar")[0]
        if not into.exists():
            partial = into.with_name(into.name + ".partial")
            unpack(fetch(source, wanted, name, expected), partial)
            partial.rename(into)
    return CORPUS


if __name__ == "__main__":
    print(corpus())
