"""What the whole-document fuzz target (clearing_fuzzer.cc) asks of a clearing's copy, read back
with the pypdf that the tool embeds: failures() returns what the copy breaks, one line each;
signatures_at_most() bounds how many signatures a clearing may say its document had."""

import logging

from pypdf import PdfReader
from pypdf.errors import PyPdfError
from pypdf.generic import ArrayObject, DictionaryObject, IndirectObject, NameObject, StreamObject

# What the clearing removes from every dictionary, and from every /Usage.
REMOVED = {"/Metadata", "/PieceInfo", "/LastModified", "/PTEX.FileName", "/PTEX.InfoDict", "/Thumb", "/SpiderInfo"}
REMOVED_FROM_USAGE = {"/CreatorInfo"}
# What a web capture's content set identifier (/ID, a text) is removed from.
CONTENT_SETS = {"/Page", "/XObject"}
PAGE_ENTRIES = ("/Contents", "/Resources", "/MediaBox")


class _Warnings(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.records = []

    def emit(self, record):
        self.records.append(record.getMessage())


def _named(value, names):
    return isinstance(value, NameObject) and value in names


def _resolves(reader, reference):
    if reference.generation == 0 and reference.idnum in reader.xref_objStm:
        return True
    return reference.idnum in reader.xref.get(reference.generation, {}) and not reader.xref_free_entry.get(
        reference.generation, {}).get(reference.idnum, False)


def _objects(reader):
    """Every object the copy's cross-reference sections list as in use, with its number."""
    numbers = {(number, generation) for generation, table in reader.xref.items() for number in table}
    numbers |= {(number, 0) for number in reader.xref_objStm}
    for number, generation in sorted(numbers):
        if number == 0 or reader.xref_free_entry.get(generation, {}).get(number, False):
            continue
        yield number, reader.get_object(IndirectObject(number, generation, reader))


def _scan(number, top, reader, markers, found, keys_checked=True):
    stack = [top]
    while stack:
        value = stack.pop()
        if isinstance(value, IndirectObject):
            if not _resolves(reader, value):
                found.append(f"object {number} names {value.idnum} {value.generation} R, which the copy lacks")
            continue
        if isinstance(value, DictionaryObject):
            for key, item in value.items():
                if keys_checked and key in REMOVED:
                    found.append(f"object {number} keeps {key}")
                if key == "/Usage":
                    usage = item.get_object() if isinstance(item, IndirectObject) and _resolves(reader, item) else item
                    if isinstance(usage, DictionaryObject) and REMOVED_FROM_USAGE & set(usage.keys()):
                        found.append(f"object {number} has a /Usage that keeps /CreatorInfo")
                stack.append(NameObject(key))
                stack.append(item)
            if _named(value.get("/Type"), CONTENT_SETS) and "/ID" in value:
                identifier = value["/ID"]
                if isinstance(identifier, IndirectObject) and _resolves(reader, identifier):
                    identifier = identifier.get_object()
                if isinstance(identifier, (str, bytes)):
                    found.append(f"object {number} keeps its content set identifier /ID")
            if isinstance(value, StreamObject):
                try:
                    data = value.get_data()
                except Exception:  # undecodable data is looked at in the file's bytes
                    data = b""
                for marker in markers:
                    if marker.encode() in data:
                        found.append(f"stream {number} keeps {marker} in its data")
        elif isinstance(value, ArrayObject):
            stack.extend(value)
        elif isinstance(value, (str, bytes)):
            raw = value.encode("utf-8", "surrogatepass") if isinstance(value, str) else bytes(value)
            for marker in markers:
                if marker.encode() in raw:
                    found.append(f"object {number} keeps {marker}: {raw[:60]!r}")


def failures(copy_path, pages, markers):
    """Returns the ways the copy at `copy_path` (a path text) fails: as many pages as `pages`, each
    keeping /Contents, /Resources and /MediaBox; every reference resolving; no entry the clearing
    removes (but in the document information, which keeps every entry, emptied), nor a page's or
    an XObject's content set identifier; none of `markers` (texts) in any object, any stream's
    decoded data or the file's bytes; read without an error or a warning from pypdf. An empty list
    when it holds."""
    found = []
    with open(copy_path, "rb") as file:
        data = file.read()
    for marker in markers:
        if marker.encode() in data:
            found.append(f"the file's bytes keep {marker}")
    warnings = _Warnings()
    logger = logging.getLogger("pypdf")
    level = logger.level
    logger.setLevel(logging.WARNING)
    logger.addHandler(warnings)
    try:
        _read(copy_path, pages, markers, found)
    except PyPdfError as failure:
        found.append(f"pypdf cannot read the copy: {type(failure).__name__}: {failure}")
    finally:
        logger.removeHandler(warnings)
        logger.setLevel(level)
    found.extend(f"pypdf warns: {message}" for message in warnings.records)
    return found


def _read(copy_path, pages, markers, found):
    """Adds to `found` what failures() finds in the copy's objects."""
    reader = PdfReader(copy_path)
    if len(reader.pages) != pages:
        found.append(f"{len(reader.pages)} pages of {pages}")
    for index, page in enumerate(reader.pages):
        for key in PAGE_ENTRIES:
            if key not in page:
                found.append(f"page {index + 1} lost {key}")
    # The document information keeps every entry, emptied, whatever its name.
    info = reader.trailer.get("/Info")
    info_number = info.idnum if isinstance(info, IndirectObject) else None
    for number, value in _objects(reader):
        _scan(number, value, reader, markers, found, keys_checked=number != info_number)


# What only a signature dictionary holds; a dictionary with none of these, and not the value of
# a signature field, is no signature.
SIGNATURE_TYPES = {"/Sig", "/DocTimeStamp"}
SIGNATURE_ENTRIES = {"/Contents", "/ByteRange", "/Cert", "/SubFilter", "/Reference"}


def signatures_at_most(path):
    """Returns how many dictionaries of the document at `path` (a path text) may be signatures:
    those typed /Sig or /DocTimeStamp, holding an entry that signatures hold, or the /V of a
    field typed /Sig; each indirect one once."""
    reader = PdfReader(path)
    indirect = set()
    direct = 0
    for number, top in _objects(reader):
        stack = [(top, False)]
        while stack:
            value, field_value = stack.pop()
            if isinstance(value, IndirectObject):
                if field_value and _resolves(reader, value) and isinstance(value.get_object(), DictionaryObject):
                    indirect.add(value.idnum)
                continue
            if isinstance(value, DictionaryObject):
                if field_value or _named(value.get("/Type"), SIGNATURE_TYPES) or SIGNATURE_ENTRIES & set(value.keys()):
                    if value is top:
                        indirect.add(number)
                    else:
                        direct += 1
                field = value.get("/FT") == "/Sig"
                stack.extend((item, field and key == "/V") for key, item in value.items())
            elif isinstance(value, ArrayObject):
                stack.extend((item, False) for item in value)
    return len(indirect) + direct
