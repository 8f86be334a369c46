"""The display of a listing: what describes a document besides its document information (what a
clearing removes), shown with its telling values on standard error, judged against exiftool, the
reference metadata reader, on real producers' documents (tests/fixtures/make.py); and the line
after a clearing that says what kinds the copy lost."""

import json
import re
import shutil
import subprocess

import pytest

from judges import CONFORMING, FIXTURES, SIGNED, SIGNER
from tool import PROMPT, ROOT, pdf_bytes

# The display's lines (standard error, after the listing), as display() reads them.
NOTHING = "Nothing but the document information describes the document."
DISPLAY_HEAD = "The document also holds what only describes it, which a clearing removes:"
XMP, IMAGES, SIGNATURES, REVISIONS = "XMP packets", "Images' metadata", "Signatures", "Earlier revisions"
IDENTIFIER = "File identifier"
REMOVED = "Removed from the copy: "

# exiftool's describing tags, by family-1 group and name. The document information's go to the
# listing line of their key (standard output); the others to the display's kind. An embedded
# document of exiftool's (-ee: Doc1, Doc2 ... is an image of the PDF) holds the images' metadata.
INFO = {"PDF:Author": "/Author", "PDF:Title": "/Title", "PDF:Subject": "/Subject", "PDF:Keywords": "/Keywords",
        "PDF:Creator": "/Creator", "PDF:Producer": "/Producer", "PDF:CreateDate": "/CreationDate",
        "PDF:ModifyDate": "/ModDate"}
SIGNATURE_TAGS = {"PDF:SigningAuthority", "PDF:SigningLocation", "PDF:SigningReason", "PDF:SigningDate",
                  "PDF:SignerContactInfo"}
XMP_TAGS = {"XMP-x:XMPToolkit", "XMP-dc:Creator", "XMP-dc:Contributor", "XMP-dc:Publisher", "XMP-dc:Rights",
            "XMP-dc:Title", "XMP-dc:Description", "XMP-dc:Subject", "XMP-pdf:Author", "XMP-pdf:Producer",
            "XMP-pdf:Keywords", "XMP-xmp:CreatorTool", "XMP-xmp:CreateDate", "XMP-xmp:ModifyDate",
            "XMP-xmp:MetadataDate", "XMP-xmpMM:DocumentID", "XMP-xmpMM:InstanceID",
            "XMP-xmpMM:OriginalDocumentID", "XMP-photoshop:AuthorsPosition", "XMP-photoshop:City"}
IMAGE_TAGS = XMP_TAGS | {
    "IFD0:Make", "IFD0:Model", "IFD0:Software", "IFD0:Artist", "IFD0:Copyright", "IFD0:ModifyDate",
    "ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate", "ExifIFD:SerialNumber", "ExifIFD:OwnerName",
    "ExifIFD:LensModel", "ExifIFD:LensSerialNumber", "IPTC:By-line", "IPTC:City", "IPTC:Sub-location",
    "IPTC:Province-State", "IPTC:Country-PrimaryLocationName", "IPTC:ObjectName", "IPTC:Caption-Abstract",
    "IPTC:CopyrightNotice", "IPTC:Credit", "File:Comment"}
# Dates are compared as moments: exiftool writes "2024:01:02 03:04:05+01:00" for every form.
DATES = re.compile(r"(Date|DateTimeOriginal)$")

# What the display of each real producer's document (tests/fixtures/make.py) must tell:
# the kinds and counts the clearing's line names, and the values that the display shows although
# exiftool does not read them (the earlier revision's, an approval signature's).
TELLING = {
    # The documents that make promises: a catalog packet each (the copy's own conformance packet is
    # new). pyHanko signs in an update of its own, which gives Ghostscript's producer "GPL
    # Ghostscript 10.00.0; pyHanko 0.38.0".
    **{name: {"removed": {XMP: 1}} for name in CONFORMING},
    **{name: {"removed": {XMP: 1, SIGNATURES: count, REVISIONS: count},
              "shown": {SIGNATURES: ["Example office"], REVISIONS: ["GPL Ghostscript 10.00.0"]}}
       for name, count in SIGNED.items()},
    # make.py's update of the PDF/A and PDF/UA export replaced its packet.
    "libreoffice-pdfa-2b-pdfua-1.pdf": {"removed": {XMP: 1, REVISIONS: 1}},
    "libreoffice-writer.pdf": {"removed": {XMP: 1}},
    # Linearized by img2pdf (two cross-reference sections), but one revision.
    "img2pdf-photos.pdf": {"removed": {IMAGES: 3}},
    "signed-writer.pdf": {"removed": {XMP: 1, SIGNATURES: 1, REVISIONS: 1},
                          # pyHanko's update gives the producer "LibreOffice 7.4; pyHanko 0.38.0".
                          "shown": {SIGNATURES: [SIGNER[0], "Paris"], REVISIONS: ["LibreOffice 7.4"]}},
    "exiftool-updated.pdf": {"removed": {XMP: 1, REVISIONS: 1},
                             "shown": {REVISIONS: ["Jane Doe", "Offer to Example Corp"]}},
    # qpdf keeps the letter's document information and XMP and the photos' pages, images whole.
    "qpdf-merged.pdf": {"removed": {XMP: 1, IMAGES: 3}},
}


# Every real producer's document of tests/fixtures.
DOCUMENTS = sorted(p.name for p in FIXTURES.glob("*.pdf"))


def display(stderr):
    """The display on `stderr` (text) read into {kind: {"where": text, "values": {label: [values]},
    "more": {label: count}}}: {} after the line NOTHING, None when neither it nor the display is
    there. With removed(), the one place that knows the display's format. A value holding a
    quote or "; " would be misread: no fixture has one."""
    lines = stderr.splitlines()
    if NOTHING in lines:
        return {}
    if DISPLAY_HEAD not in lines:
        return None
    kinds = {}
    for line in lines[lines.index(DISPLAY_HEAD) + 1:]:
        found = re.match(r"  ([^:]+): (.*)$", line)
        if not found:
            break
        kind, rest = found.groups()
        parts = re.findall(r'(?:^|; )((?:[^";]|"[^"]*")+)', rest)
        entry = {"where": parts[0], "values": {}, "more": {}}
        for part in parts[1:]:
            # `label "value", "value" and N more`, or a label with a count ("history 3 entries").
            label = part.split(' "', 1)[0]
            entry["values"][label] = re.findall(r'"([^"]*)"', part)
            more = re.search(r" and (\d+) more$", part)
            if more:
                entry["more"][label] = int(more.group(1))
        kinds[kind] = entry
    return kinds


def removed(stderr):
    """The kinds and counts that the clearing's line on `stderr` names, as {kind: count} with
    each kind as the display names it ("XMP packets", "Images' metadata" ...); None without it."""
    line = next((line for line in stderr.splitlines() if line.startswith(REMOVED)), None)
    if line is None:
        return None
    named = re.findall(r"([^,(]+) \((\d+)\)", line[len(REMOVED):].rstrip("."))
    return {kind.strip()[0].upper() + kind.strip()[1:]: int(count) for kind, count in named}


def listing_values(stdout):
    """The listing lines of `stdout`: {key: value}."""
    return dict(found.groups() for found in map(re.compile(r"(/\S+) : (.*)").fullmatch, stdout.splitlines()) if found)


def exiftool(path, *options):
    """exiftool's tags of the PDF at `path` and of the images in it: {"Doc1:IFD0:Make": value}
    (-G3:1: each image's tags under its embedded document's name, so that two images' do not
    collide)."""
    done = subprocess.run(["exiftool", "-ee", "-j", "-G3:1", "-a", *options, path], capture_output=True, check=True)
    (tags,) = json.loads(done.stdout)
    return tags


def describing(path):
    """What exiftool finds describing the PDF at `path`: (where, tag, values) triples, `where` the
    listing key or the display's kind, `values` texts (a list is all of them). GPS positions are
    read in numbers (-n) and given as the display writes them, "LAT, LON" with 6 decimals."""
    found = []
    for key, value in exiftool(path).items():
        document, _, tag = key.rpartition(":")
        document, _, group = document.rpartition(":")
        name = f"{re.sub(r'^IPTC[0-9]+$', 'IPTC', group)}:{tag}"  # exiftool numbers a second IPTC
        values = [str(v) for v in value] if isinstance(value, list) else [str(value)]
        if not document and name in INFO:
            found.append((INFO[name], name, values))
        elif not document and name in SIGNATURE_TAGS:
            found.append((SIGNATURES, name, values))
        elif not document and name in XMP_TAGS:
            found.append((XMP, name, values))
        elif document and name in IMAGE_TAGS:
            found.append((IMAGES, f"{document}:{name}", values))
    numbers = exiftool(path, "-n")
    for document in sorted({k.split(":")[0] for k in numbers if k.endswith(":Composite:GPSLatitude")}):
        position = f"{numbers[f'{document}:Composite:GPSLatitude']:.6f}, {numbers[f'{document}:Composite:GPSLongitude']:.6f}"
        found.append((IMAGES, f"{document}:Composite:GPSPosition", [position]))
    return found


def moment(date):
    """A date of any form (exiftool's "2024:01:02 03:04:05+01:00", XMP's "2024-01-02T03:04:05Z",
    PDF's "D:20240102030405Z00'00'") as its digits and offset, "20240102030405+0100" (the offset
    "+0000" for Z); the date's digits alone when it is not a whole date and time."""
    found = re.match(r"\D*(\d{4})\D?(\d\d)\D?(\d\d)\D?(\d\d)\D?(\d\d)\D?(\d\d)(?:\.\d+)?(Z|[+-]\d\d\D?\d\d)?", date)
    if not found:
        return re.sub(r"\D", "", date)
    zone = found.group(7) or ""
    zone = "+0000" if zone == "Z" else zone[0] + re.sub(r"\D", "", zone) if zone else ""
    return "".join(found.groups()[:6]) + zone


def same(expected, shown, tag):
    """Whether the displayed `shown` is exiftool's `expected`, formatting aside: a date as a
    moment(); a value cut at 120 characters by what is left of it."""
    if DATES.search(tag):
        return moment(expected) == moment(shown)
    return shown == expected or shown.endswith("…") and expected.startswith(shown[:-1])


def listed(expected, value, tag):
    """Whether the listing's `value` holds exiftool's `expected` (exiftool splits keywords)."""
    if DATES.search(tag):
        return moment(expected) == moment(value)
    return expected in value


def run(target, tmp_path, name, answer):
    shutil.copy(FIXTURES / name, tmp_path / name)
    result = target.run(name, cwd=tmp_path, input=f"{answer}\n\n")
    assert result.returncode == 0, result.stderr
    return result.stdout.decode(), result.stderr.decode()


@pytest.mark.parametrize("name", DOCUMENTS)
def test_display_shows_what_exiftool_finds_describing(target, tmp_path, name):
    stdout, stderr = run(target, tmp_path, name, "x")
    kinds, entries = display(stderr), listing_values(stdout)
    assert kinds is not None, stderr
    missing = []
    for where, tag, values in describing(tmp_path / name):
        if where.startswith("/"):
            ok = where in entries and all(listed(v, entries[where], tag) for v in values)
        else:
            shown = [s for values in kinds.get(where, {}).get("values", {}).values() for s in values]
            ok = all(any(same(v, s, tag) for s in shown) for v in values)
        if not ok:
            missing.append((where, tag, values))
    assert missing == [], stderr


@pytest.mark.parametrize("name", DOCUMENTS)
def test_display_and_the_clearing_name_each_kind(target, tmp_path, name):
    expected = TELLING[name]
    # Every real producer gives its file an identifier, which the copy renews.
    expected_removed = {IDENTIFIER: 1, **expected["removed"]}
    _, stderr = run(target, tmp_path, name, "x")
    kinds = display(stderr)
    assert kinds is not None and set(kinds) == set(expected_removed), stderr
    for kind, values in expected.get("shown", {}).items():
        shown = [s for values in kinds[kind]["values"].values() for s in values]
        assert [v for v in values if v not in shown] == [], stderr
    _, stderr = run(target, tmp_path, name, "d")
    assert removed(stderr) == expected_removed, stderr


def test_document_information_alone_is_said_and_nothing_is_said_removed(target, tmp_path):
    (tmp_path / "in.pdf").write_bytes(pdf_bytes(pages=1))
    result = target.run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert (result.returncode, result.stderr.decode().splitlines()) == (0, [NOTHING])
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0 and removed(result.stderr.decode()) is None


def test_packet_with_a_stray_byte_tells_its_values(target, tmp_path):
    # Foxit writes the xpacket instruction's byte-order mark cut short ("\xef\xbb?"), which no
    # strict decoding reads; exiftool shows the packet's values, and so does the display.
    packet = (b'<?xpacket begin="\xef\xbb?" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
              b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about=""'
              b' xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:CreatorTool>Foxit Phantom</xmp:CreatorTool>'
              b'</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
    metadata = b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n%s\nendstream" % (len(packet), packet)
    (tmp_path / "in.pdf").write_bytes(pdf_bytes(catalog_extra="/Metadata 4 0 R", objects=[metadata]))
    result = target.run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0
    kinds = display(result.stderr.decode())
    assert kinds[XMP]["values"].get("CreatorTool") == ["Foxit Phantom"], result.stderr.decode()


# What exiftool reads in a copy's emptied document information: the text, the author "e", and an
# empty date as exiftool writes one.
EMPTIED = {"", "e", "0000:01:01 00:00:00"}


@pytest.mark.parametrize("name", DOCUMENTS)
def test_copy_tells_exiftool_nothing(target, tmp_path, name):
    run(target, tmp_path, name, "d")
    told = describing(tmp_path / name.replace(".pdf", "_output.pdf"))
    assert [(where, tag, values) for where, tag, values in told if set(values) - EMPTIED] == []


@pytest.mark.parametrize("readme", ["README.md", "README.ja.md"])
def test_readmes_show_a_display_and_a_clearing_as_the_tool_writes_them(target, tmp_path, readme):
    text = (ROOT / readme).read_text(encoding="utf-8")
    shown = re.findall(r"```\n(メタデータを(?:表示|削除)します↓\n.*?)```", text, re.S)
    assert [block.split("\n", 1)[0] for block in shown] == ["メタデータを表示します↓", "メタデータを削除します↓"]
    for block, answer in zip(shown, ["x", "d"]):
        stdout, stderr = run(target, tmp_path, "signed-writer.pdf", answer)
        # The transcript holds the dialogue from its heading on, standard error's lines among it.
        dialogue = stdout.replace("\r\n", "\n").split(PROMPT, 1)[1].rsplit("終了するには", 1)[0].splitlines()
        notes = stderr.replace("\r\n", "\n").splitlines()
        lines = block.splitlines()
        assert ([line for line in lines if line not in notes], [line for line in lines if line in notes]) == (
            dialogue, notes)
