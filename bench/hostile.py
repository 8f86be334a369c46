"""Measures what hostile XMP packets, and a stream longer than pypdf's default limit, cost the
clearing: wall time (median of three) and peak memory (/usr/bin/time) of the tool and of its
portable build, each packet against a document without one; and the 100 MB attachment against a
plain pypdf script given the same limit. Documents are generated in build/bench/."""
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ROOT / "bench"))
from bench import PORTABLE, PYTHON, TOOL, WORK, medians, peak_kib, tool_clear  # noqa: E402
from hostile_xmp import (ATTACHMENT_SIZE, external_entity, large_attachment, nested_elements,  # noqa: E402
                         nested_entities, packet, siblings, utf16_with_unpaired_surrogate, with_xmp, UA1)

PLAIN_CLEAR = ROOT / "bench" / "plain_clear.py"

CASES = {
    "no packet (for comparison)": lambda: with_xmp(UA1.encode()),
    "10,000 nested entities": lambda: with_xmp(nested_entities(10_000).encode(), True),
    "1,000,000 nested entities": lambda: with_xmp(nested_entities(1_000_000).encode(), True),
    "10 million nested elements": lambda: with_xmp(nested_elements(10_000_000).encode(), True),
    "18 million empty siblings": lambda: with_xmp(siblings(18_000_000).encode(), True),
    "99,000 siblings (within the limits)": lambda: with_xmp(siblings(99_000).encode(), True),
    "a 70 MB pdfuaid:amd value": lambda: with_xmp(
        packet(f"pdfuaid:part='1' pdfuaid:amd='{'a' * 70_000_000}'>").encode(), True),
    "a 4.9 MB value (within the limits)": lambda: with_xmp(
        packet(f"pdfuaid:part='1' pdfuaid:amd='{'a' * 4_900_000}'>").encode(), True),
    "UTF-16 with an unpaired surrogate": lambda: with_xmp(utf16_with_unpaired_surrogate()),
    "UTF-32 with a byte-order mark": lambda: with_xmp(("\ufeff" + UA1).encode("utf-32-le")),
    "an external entity": lambda: with_xmp(external_entity("/etc/hostname").encode()),
}


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    builds = [("Debian build", TOOL)] + ([("portable build", PORTABLE)] if PORTABLE.exists() else [])
    print("| packet | input | " + " | ".join(f"{name} (s) | {name} peak" for name, _ in builds) + " |")
    print("|---|---|" + "---|---|" * len(builds))
    for index, (label, make) in enumerate(CASES.items()):
        path = WORK / f"hostile-{index}.pdf"
        path.write_bytes(make())
        cells = []
        for _, tool in builds:
            (seconds,) = medians([tool_clear(path, tool)], runs=3)
            cells.append(f"{seconds:.3f} | {peak_kib(tool_clear(path, tool)) // 1024:,} MiB")
        print(f"| {label} | {path.stat().st_size // 1024:,} KiB | " + " | ".join(cells) + " |")

    attached = WORK / "attachment.pdf"
    large_attachment(attached)
    plain = f"{PYTHON} -I {PLAIN_CLEAR} {attached} --maximum-declared-stream-length {attached.stat().st_size}"
    tool_s, plain_s = medians([tool_clear(attached), plain], runs=3)
    tool_mem, plain_mem = peak_kib(tool_clear(attached)), peak_kib(plain)
    size = f"{ATTACHMENT_SIZE >> 20} MB attachment"
    print(f"\n| clearing a {size} | tool | plain pypdf script, same limit | ratio |")
    print("|---|---|---|---|")
    print(f"| time | {tool_s:.3f} s | {plain_s:.3f} s | {tool_s / plain_s:.2f} |")
    print(f"| peak memory | {tool_mem:,} KiB | {plain_mem:,} KiB | {tool_mem / plain_mem:.2f} |")


if __name__ == "__main__":
    main()
