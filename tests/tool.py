"""Running the built tool as a user would, and the documents it is given."""

import io
import os
import re
import selectors
import signal
import subprocess
import time

from pdf_writer import PdfFile, document, stream
from targets import NATIVE as BUILD, ROOT, Native, facts  # noqa: F401 (ROOT for the tests)

# The native build, for the tests of what only it meets; the build tree is build/ unless
# DOCINFO_BUILD names another (build-asan).
TOOL = BUILD / "pdf-docinfo"


def python_names():
    """The embedded Python's names as the native build states them: "version" (3.N), "name"
    (python3.N), "tag" (3N), "zip" (python3N.zip). Read when asked: the suites of the other
    builds import this module without a native build."""
    return facts()["python"]


PROMPT = "How do you handle this file's metadata ? (d: delete, other: not delete, display metadata): "
NO_ARGUMENT = "pdfファイルをexeにドラックアンドドロップしてください\n"
NOT_PDF = "ドラックしたファイルはpdfファイルではありません\n"
SHOWING = "メタデータを表示します↓\n"
DELETING = "メタデータを削除します↓\nmetadata deleted.\n"
CLOSING = "終了するにはキーを押してください\n"
# What standard error says after the listing of a document that nothing else describes.
NOTHING_DESCRIBING = "Nothing but the document information describes the document.\n"

# The last line of a failure report: the failure's kind, then its message if it has one.
FAILURE_LINE = re.compile(r"^[A-Za-z_][\w.]*(: .*)?$")


def run(*args, input=b"", cwd=None, env=None, tool=TOOL, preexec_fn=None, timeout=60):
    """Runs the tool with `args` (str or bytes) and `input` on stdin; returns the CompletedProcess
    with stdout and stderr as bytes."""
    return subprocess.run(
        [os.fsencode(tool), *[os.fsencode(a) for a in args]],
        input=input if isinstance(input, bytes) else input.encode(),
        capture_output=True,
        cwd=cwd,
        env=env,
        preexec_fn=preexec_fn,
        timeout=timeout,
    )


def signalled_at_prompt(command, cwd, signum=signal.SIGSEGV, timeout=60):
    """Starts `command` (the tool and its arguments) in `cwd`, waits until it asks its question,
    sends it `signum`, and returns its status, standard output and standard error (text)."""
    child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    stdout = output_until(child, PROMPT.encode(), timeout)
    child.send_signal(signum)
    rest, stderr = child.communicate(timeout=timeout)
    return child.returncode, (stdout + rest).decode(), stderr.decode()


def output_until(child, end, timeout=60):
    """Reads what `child` (started with its standard output a pipe) writes until it has written
    `end`; returns all of it. Fails if the child ends first or takes longer than `timeout`."""
    selector = selectors.DefaultSelector()
    selector.register(child.stdout, selectors.EVENT_READ)
    stdout = b""
    deadline = time.monotonic() + timeout
    while not stdout.endswith(end):
        assert time.monotonic() < deadline and child.poll() is None, stdout
        if selector.select(timeout=1):
            stdout += os.read(child.stdout.fileno(), 4096)
    return stdout


def processes_holding(*paths):
    """The processes of this machine (any root, Wine's server among them) that hold one of the
    files at `paths` open, as (pid, path) pairs."""
    wanted = {}
    for path in paths:
        if os.path.exists(path):
            found = os.stat(path)
            wanted[(found.st_dev, found.st_ino)] = path
    holding = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
        except OSError:  # ended, or not ours to read
            continue
        for fd in fds:
            try:
                found = os.stat(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if (found.st_dev, found.st_ino) in wanted and int(pid) != os.getpid():
                holding.append((int(pid), wanted[(found.st_dev, found.st_ino)]))
    return holding


echo = Native().echo


def listing(entries):
    """Listing lines for (key, value) pairs."""
    return "".join(f"{k} : {v}\n" for k, v in entries)


def pdf_bytes(info="/Author (Someone) /Title (T)", has_info=True, header="%PDF-1.4",
              catalog_extra="", objects=(), pages=0, page_extra="", resources_extra="",
              info_object="3 0 R", trailer_extra="", draws=""):
    """A small PDF file: object 1 the catalog, 2 the page tree, 3 the document information
    dictionary (the trailer's /Info names `info_object` when `has_info`), then `objects` from 4
    on, then `pages` pages with a content stream each, which draws `draws` after its text;
    `page_extra` and `resources_extra` go into every page's dictionary and resources."""
    page_base = 4 + len(objects)
    kids = " ".join(f"{page_base + 2 * i} 0 R" for i in range(pages))
    bodies = [
        f"<< /Type /Catalog /Pages 2 0 R {catalog_extra} >>".encode(),
        f"<< /Type /Pages /Kids [{kids}] /Count {pages} >>".encode(),
        b"<< " + (info.encode() if isinstance(info, str) else info) + b" >>",
        *[o.encode() if isinstance(o, str) else o for o in objects],
    ]
    for i in range(pages):
        content = f"BT /F1 12 Tf 72 720 Td (Page {i + 1}) Tj ET {draws}".rstrip().encode()
        bodies.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      f"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                      f"{resources_extra} >> "
                      f"/Contents {page_base + 2 * i + 1} 0 R {page_extra} >>".encode())
        bodies.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")

    trailer = b"/Root 1 0 R " + trailer_extra.encode()
    if has_info:
        trailer += b" /Info " + info_object.encode()
    return document(bodies, header.encode(), trailer)


def tagged_bytes(objects):
    """A one-page document of `objects` objects in all, most of them small: the catalog, page
    tree, document information, page, its content and a structure tree whose root tags the
    page with `objects` - 6 structure elements (objects 7 on)."""
    elements = objects - 6
    kids = b" ".join(b"%d 0 R" % (7 + i) for i in range(elements))
    bodies = [b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
              b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
              b"<< /Title (Many small objects) /Author (Someone) >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
              stream(b"", b"0.2 0.6 0.4 rg 20 20 160 160 re f"),
              b"<< /Type /StructTreeRoot /K [%s] >>" % kids]
    bodies += [b"<< /Type /StructElem /S /Span /P 6 0 R /Pg 4 0 R /Alt (element %d) >>" % i for i in range(elements)]
    return document(bodies, header=b"%PDF-1.7", trailer=b"/Root 1 0 R /Info 3 0 R")


def packed_by_qpdf(source, out, *arguments):
    """`source` rewritten by qpdf with `arguments`, as a producer of PDF 1.5 writes: objects in
    object streams, and an end of line before every "endstream", as PDF/A asks."""
    subprocess.run(["qpdf", "--object-streams=generate", "--newline-before-endstream", *arguments, source, out],
                   check=True)


def lasting_document(directory, seconds, run_tool, probe_pages=2000, **extra):
    """Writes long.pdf into `directory`: a document of pdf_bytes pages whose clearing takes at
    least `seconds` on this machine, sized from the time a clearing of `probe_pages` pages takes
    here through `run_tool(name, cwd, input)` (the build's own runner), at least 12,000 pages;
    `extra` are more of pdf_bytes's arguments for it. So a test that needs a long clearing holds
    on a faster machine as on a slower one."""
    probe = directory / "probe.pdf"
    probe.write_bytes(pdf_bytes(pages=probe_pages))
    start = time.monotonic()
    result = run_tool("probe.pdf", cwd=directory, input="d\n\n")
    spent = time.monotonic() - start
    assert result.returncode == 0, result.stderr
    for made in (probe, directory / "probe_output.pdf"):
        made.unlink()
    pages = max(12000, int(probe_pages * seconds / spent) + 1)
    (directory / "long.pdf").write_bytes(pdf_bytes(pages=pages, **extra))
    return directory / "long.pdf"


def stopped(pid):
    """Waits until the process `pid` is stopped, or gone."""
    while True:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except FileNotFoundError:
            return
        if state in "TtZX":
            return
        time.sleep(0.0005)


def stopped_while_writing(pid, alive, copy, timeout=120, between=None):
    """Runs the process `pid` (the tool, or Wine running it) a millisecond at a time, stopped
    in between, until it is stopped while a temporary copy stands beside `copy` (which holds
    "an earlier copy" until the tool replaces it): seen while the tool cannot move, so no timing
    decides it. `alive()` says whether the process still runs; `between()`, if given, runs at
    each stop (to read what the tool wrote to a terminal). Returns True, stopped; False when
    the tool ended, or its copy was in place, before such a moment was seen."""
    deadline = time.monotonic() + timeout
    os.kill(pid, signal.SIGSTOP)
    stopped(pid)
    while time.monotonic() < deadline:
        if any(n.startswith(".pdf-docinfo-") for n in os.listdir(copy.parent)):
            return True
        if not alive() or copy.read_bytes() != b"an earlier copy":
            return False
        if between:
            between()
        os.kill(pid, signal.SIGCONT)
        time.sleep(0.001)
        os.kill(pid, signal.SIGSTOP)
        stopped(pid)
    raise AssertionError("no temporary file seen")


def encrypted_pdf_bytes(algorithm, user_password=""):
    """A one-page document with a /Title, encrypted by pypdf with `algorithm` (RC4-40, RC4-128,
    AES-128, AES-256) and the owner password "owner"."""
    from pypdf import PdfReader, PdfWriter
    writer = PdfWriter(clone_from=PdfReader(io.BytesIO(pdf_bytes(pages=1))))
    writer.add_metadata({"/Title": "secret title"})
    writer.encrypt(user_password=user_password, owner_password="owner", algorithm=algorithm)
    out = io.BytesIO()
    writer.write(out)
    return out.getvalue()


def hand_encrypted_pdf_bytes(directory, encryption, dictionary):
    """A document holding no string and no stream, encrypted by qpdf with the empty user password,
    the owner password "owner" and `encryption` (its --encrypt arguments after the passwords,
    such as ["128", "--use-aes=y"]), but for its /Encrypt dictionary: `dictionary` (/V, /R,
    /Length, the crypt filters ...) written by hand, then qpdf's /O, /U, /OE, /UE, /Perms and /P.
    With nothing to decrypt, it is sound whatever crypt filters it names, as long as what its
    passwords are checked with (/R, the key length, /EncryptMetadata) is as qpdf had it. qpdf's
    files are made in `directory`."""
    from pypdf import PdfReader
    identifier = "/ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]"
    plain, by_qpdf = directory / "plain.pdf", directory / "qpdf.pdf"
    plain.write_bytes(pdf_bytes(info="", trailer_extra=identifier))
    subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", *encryption, "--", plain, by_qpdf],
                   check=True)
    made = PdfReader(by_qpdf).trailer["/Encrypt"].get_object()
    values = " ".join(f"{key} <{made[key].original_bytes.hex()}>"
                      for key in ("/O", "/U", "/OE", "/UE", "/Perms") if key in made)
    return pdf_bytes(info="", objects=[f"<< /Filter /Standard {dictionary} {values} /P {made['/P']} >>"],
                     trailer_extra=f"/Encrypt 4 0 R {identifier}")


def reused_xref_stream_number_bytes():
    """A document whose update reuses the object number of its first cross-reference stream
    (7) for the page's font: pypdf takes the stream for the font."""
    pdf = PdfFile(b"%PDF-1.5")
    content = b"BT /F1 12 Tf 72 720 Td (Page 1) Tj ET"
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R >> >> /Contents 5 0 R >>"
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Author (A) >>")
    pdf.add(4, page % 6)
    pdf.add(5, stream(b"", content))
    pdf.add(6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    first_xref = pdf.stream_table(7, b"/Root 1 0 R /Info 3 0 R")
    # The update: the page now uses object 7, a new font.
    pdf.add(4, page % 7)
    pdf.add(7, b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
    pdf.table(b"/Root 1 0 R /Info 3 0 R /Prev %d" % first_xref, numbers=[4, 7], size=8)
    return pdf.bytes()


def attachment_under_its_own_filter_bytes():
    """An AES-128 document, opened with the empty user password, whose /EFF names a crypt filter
    of its own for its one attachment, of another method (RC4), which pypdf does not apply."""
    from pypdf import PdfReader, PdfWriter
    from pypdf.generic import DictionaryObject, NameObject
    writer = PdfWriter(clone_from=PdfReader(io.BytesIO(pdf_bytes(pages=1))))
    writer.add_attachment("notes.txt", b"attached notes")
    writer.encrypt(user_password="", owner_password="owner", algorithm="AES-128")
    encrypt = writer._encrypt_entry
    encrypt["/CF"][NameObject("/EFFCF")] = DictionaryObject(encrypt["/CF"]["/StdCF"])
    encrypt["/CF"]["/EFFCF"][NameObject("/CFM")] = NameObject("/V2")
    encrypt[NameObject("/EFF")] = NameObject("/EFFCF")
    out = io.BytesIO()
    writer.write(out)
    return out.getvalue()


IMAGE_WITH_COMMENT = (b"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 8 /Length 1 >>\n% a comment before the data\nstream\n\x80\nendstream")

# Documents that pypdf misreads, the words of the failure report's last line that say what
# their copy would lose, and their document information entries as their bytes state them.
ENTRIES = [("/Author", "Someone"), ("/Title", "T")]
MISREAD = {
    "reused-xref-stream-number": (reused_xref_stream_number_bytes, "cross-reference stream", [("/Author", "A")]),
    "comment-before-stream": (lambda: pdf_bytes(pages=1, objects=[IMAGE_WITH_COMMENT],
                                                resources_extra="/XObject << /Im1 4 0 R >>"),
                              "the image or form '/Im1' is read without its data", ENTRIES),
    "nul-after-a-name": (lambda: pdf_bytes(
        pages=1, resources_extra="/ColorSpace << /CS0 [/Indexed /DeviceRGB\x00255 <000000ffffff>] >>"),
        "holds a NUL byte", ENTRIES),
    "attachment-under-its-own-filter": (attachment_under_its_own_filter_bytes, "garbled", ENTRIES),
}
