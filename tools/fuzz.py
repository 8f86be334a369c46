"""Mutation fuzzer for the built tool.

Takes small seed documents, mutates them (bit flips, cut and duplicated ranges, rewritten
digits in offsets, lengths and object numbers, truncation), runs build/pdf-docinfo on each
mutant with the replies "x" and "d", and records every run that breaks the rules:

- the process ends with status 0 or 1, never by a signal, within the time limit;
- status 1 comes with the failure report (its last line names the failure's kind);
- the input's bytes never change;
- nothing but the input and a complete output copy is left in the directory.

Findings are written to --findings as the mutant's bytes and a text file with the reason.
Run with build/dev/bin/python (it uses pypdf to make encrypted seeds).
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
from tool import FAILURE_LINE, TOOL, encrypted_pdf_bytes, pdf_bytes  # noqa: E402


XMP = b"<x:xmpmeta xmlns:x='adobe:ns:meta/'><dc:creator>someone</dc:creator></x:xmpmeta>"


def seeds():
    return [
        pdf_bytes(pages=2),
        pdf_bytes(has_info=False, pages=1),
        pdf_bytes(info="/Title 4 0 R /Author <FEFF65E5672C> /Count 3 /Trapped /True",
                  objects=["(indirect title)"], pages=1),
        pdf_bytes(info="/Author (A)", catalog_extra="/Metadata 4 0 R",
                  objects=[b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(XMP)
                           + XMP + b"\nendstream"], pages=1),
        encrypted_pdf_bytes("RC4-128"),
        encrypted_pdf_bytes("AES-128"),
    ]


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(["flip", "cut", "duplicate", "digits", "truncate"])
        if not data:
            break
        if kind == "flip":
            for _ in range(rng.randint(1, 8)):
                i = rng.randrange(len(data))
                data[i] ^= 1 << rng.randrange(8)
        elif kind == "cut":
            i = rng.randrange(len(data))
            del data[i:i + rng.randint(1, 64)]
        elif kind == "duplicate":
            i = rng.randrange(len(data))
            piece = data[i:i + rng.randint(1, 128)]
            j = rng.randrange(len(data))
            data[j:j] = piece
        elif kind == "digits":
            runs = [m.span() for m in re.finditer(rb"\d+", bytes(data))]
            if runs:
                start, end = rng.choice(runs)
                number = rng.choice([0, 1, -1, 2**31, 2**63, 10**12, rng.randrange(10**6),
                                     int(data[start:end]) + rng.randint(-3, 3)])
                data[start:end] = str(number).encode()
        else:
            del data[rng.randrange(len(data)):]
    return bytes(data)


def check(mutant, reply, timeout):
    """Runs the tool on `mutant` with `reply`; returns the broken rule, or None."""
    with tempfile.TemporaryDirectory(prefix="docinfo-fuzz-") as directory:
        path = Path(directory) / "in.pdf"
        path.write_bytes(mutant)
        try:
            result = subprocess.run([TOOL, "in.pdf"], cwd=directory, input=f"{reply}\n\n".encode(),
                                    capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return f"hang: no end within {timeout} s"
        if result.returncode not in (0, 1):
            return f"status {result.returncode}: {result.stderr[-2000:]!r}"
        if result.returncode == 1:
            lines = result.stderr.decode(errors="replace").strip().splitlines()
            if not lines or not FAILURE_LINE.match(lines[-1]):
                return f"status 1 without a failure report: {result.stderr[-2000:]!r}"
        if hashlib.sha256(path.read_bytes()).digest() != hashlib.sha256(mutant).digest():
            return "the input changed"
        left = sorted(set(os.listdir(directory)) - {"in.pdf", "in_output.pdf"})
        if left:
            return f"stray files: {left}"
        copy = Path(directory) / "in_output.pdf"
        if copy.exists() and not copy.read_bytes().rstrip().endswith(b"%%EOF"):
            return "incomplete output copy"
    return None


def run(count, seed, findings, jobs=2, timeout=60, log=print):
    """Checks `count` mutants made from `seed`; returns the findings as (index, reply, reason)."""
    rng = random.Random(seed)
    base = seeds()
    mutants = [mutate(rng.choice(base), rng) for _ in range(count)]
    cases = [(i, reply) for i in range(count) for reply in ("x", "d")]

    def one(case):
        index, reply = case
        return index, reply, check(mutants[index], reply, timeout)

    found = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for done, (index, reply, reason) in enumerate(pool.map(one, cases), start=1):
            if reason:
                found.append((index, reply, reason))
                if findings:
                    findings.mkdir(parents=True, exist_ok=True)
                    (findings / f"{seed}-{index}.pdf").write_bytes(mutants[index])
                    (findings / f"{seed}-{index}-{reply}.txt").write_text(reason + "\n")
                log(f"finding: mutant {index}, reply {reply}: {reason}")
            if done % 1000 == 0:
                log(f"{done}/{len(cases)} runs, {len(found)} findings")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=1000, help="mutants (each run twice)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--findings", type=Path, default=ROOT / "build" / "fuzz-findings")
    args = parser.parse_args()
    if args.findings.exists():
        shutil.rmtree(args.findings)
    found = run(args.count, args.seed, args.findings, args.jobs, args.timeout)
    print(f"{args.count} mutants, {2 * args.count} runs, {len(found)} findings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
