"""The training of the runtime's profile-guided optimisation: the tool's own work, done with the
same pypdf calls by the instrumented interpreter on the documents it is given (the suite's
fixtures and the benchmark's generated document): each listed, its XMP read, and cleared into a
copy, in the same order each time. Damaged documents are part of the work: what pypdf refuses
is skipped.

Usage: python train.py SITE_PACKAGES DOCUMENTS OUT
"""
import os
import random
import sys
import time
from pathlib import Path

# pypdf's random bytes (the copies' identifiers, encryption's keys and vectors) the same on every
# run, so that every training does the same work and gives the same profile.
os.urandom = random._urandom = random.Random(20261213).randbytes
# The machine's names fixed too: pypdf's imports ask platform for the system's name, which keeps
# all of uname, and another host name or kernel release is a string of another size, which moves
# every object allocated after it (even asking uname here, and dropping the answer, would).
os.uname = lambda: os.uname_result(("Linux", "build", "1", "#1", sys.implementation._multiarch.split("-")[0]))
# And the clock stopped: pypdf's warnings are log records, whose milliseconds are an integer of
# their own above 256 and a shared one below, so that the time of day moved what came after.
time.time = lambda: 1767225600.0

sys.path.insert(0, sys.argv[1])
import pypdf  # noqa: E402


def work(document, out):
    reader = pypdf.PdfReader(document)
    if reader.is_encrypted:
        reader.decrypt("")
    for key, value in (reader.metadata or {}).items():
        print(key, ":", value, file=out)
    if reader.xmp_metadata is not None:
        print(reader.xmp_metadata.dc_creator, reader.xmp_metadata.xmp_create_date, file=out)
    writer = pypdf.PdfWriter(clone_from=reader)
    for key in list(writer.metadata or {}):
        writer.add_metadata({key: ""})
    writer.add_metadata({"/Author": "e"})
    copy = Path(sys.argv[3]) / document.name
    writer.write(copy)
    writer.close()
    pypdf.PdfReader(copy).metadata


def main():
    Path(sys.argv[3]).mkdir(parents=True, exist_ok=True)
    with open(Path(sys.argv[3]) / "listing.txt", "w", encoding="utf-8") as out:
        for document in sorted(Path(sys.argv[2]).rglob("*.pdf")):
            try:
                work(document, out)
            except Exception as error:  # noqa: BLE001 - a damaged document is work too
                print(document.name, type(error).__name__, file=out)


if __name__ == "__main__":
    main()
