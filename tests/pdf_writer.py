"""The one PDF writer of the tests, the fixtures and the benchmarks (the C++ units' testing
support calls it too): a file written object by object, ended by a cross-reference table or
stream or both (a hybrid file), objects packed in object streams, and incremental updates
appended to a file's bytes."""


class PdfFile:
    """A PDF file being written: `out` the bytes so far, `offsets` where each object number was
    last written."""

    def __init__(self, header=b"%PDF-1.4", data=None):
        """A new file starting with `header` and a binary comment, or, given `data`, the bytes of
        a whole file to append an update to."""
        if data is None:
            self.out = bytearray(header + b"\n%\xe2\xe3\xcf\xd3\n")
        else:
            self.out = bytearray(data if data.endswith(b"\n") else data + b"\n")
        self.offsets = {}

    def add(self, number, body):
        """Writes object `number` (generation 0) with `body`, a dictionary, stream or value."""
        self.offsets[number] = len(self.out)
        self.out += b"%d 0 obj\n" % number + body + b"\nendobj\n"

    def table(self, trailer, numbers=None, size=None, freed=()):
        """Ends the file (or the update) with a cross-reference table of `numbers` (every object
        written, by default) and of `freed`, the objects an update deletes (free entries of the
        next generation, in the free list), and a trailer of /Size (`size`, or one past the
        highest number) and the entries `trailer`. Returns where the table starts."""
        numbers = sorted(set(self.offsets if numbers is None else numbers) | set(freed))
        chain = [0, *sorted(freed)]
        next_free = {n: chain[(i + 1) % len(chain)] for i, n in enumerate(chain)}
        start = len(self.out)
        runs = [[0]]
        for number in numbers:
            if number == runs[-1][-1] + 1:
                runs[-1].append(number)
            else:
                runs.append([number])
        self.out += b"xref\n"
        for run in runs:
            self.out += b"%d %d\n" % (run[0], len(run))
            self.out += b"".join(b"%010d 65535 f \n" % next_free[0] if n == 0 else
                                 b"%010d 00001 f \n" % next_free[n] if n in next_free else
                                 b"%010d 00000 n \n" % self.offsets[n] for n in run)
        size = numbers[-1] + 1 if size is None else size
        self.out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer, start)
        return start

    def stream_table(self, number, trailer, in_streams=None):
        """Ends the file with a cross-reference stream, object `number`, for every object up to
        it: those written, those in object streams (`in_streams`: number → (stream, index)), the
        rest free; its dictionary holds `trailer`'s entries. Returns where it starts."""
        in_streams = in_streams or {}
        start = self.offsets[number] = len(self.out)
        rows = b""
        for n in range(number + 1):
            if n in in_streams:
                stream, index = in_streams[n]
                rows += b"\x02" + stream.to_bytes(4, "big") + index.to_bytes(2, "big")
            elif n in self.offsets and n != 0:
                rows += b"\x01" + self.offsets[n].to_bytes(4, "big") + b"\x00\x00"
            else:
                rows += b"\x00\x00\x00\x00\x00\xff\xff"
        self.out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] %s /Length %d >>\nstream\n"
                     % (number, number + 1, trailer, len(rows)) + rows
                     + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % start)
        return start

    def hybrid_table(self, number, trailer, in_streams):
        """Ends the file as a hybrid file does, for readers with and without PDF 1.5: the
        cross-reference stream `number` lists only the objects in object streams (`in_streams`:
        number → (stream, index)), and a table of every object written, whose trailer holds
        `trailer`'s entries and /XRefStm, follows it. Returns where the table starts."""
        start = self.offsets[number] = len(self.out)
        numbers = sorted(in_streams)
        index = b" ".join(b"%d 1" % n for n in numbers)
        rows = b"".join(b"\x02" + in_streams[n][0].to_bytes(4, "big") + in_streams[n][1].to_bytes(2, "big")
                        for n in numbers)
        size = max(max(numbers), max(self.offsets)) + 1
        self.out += (b"%d 0 obj\n<< /Type /XRef /Size %d /Index [%s] /W [1 4 2] /Length %d >>\nstream\n"
                     % (number, size, index, len(rows)) + rows + b"\nendstream\nendobj\n")
        return self.table(b"%s /XRefStm %d" % (trailer, start), size=size)

    def bytes(self):
        return bytes(self.out)


def object_stream(objects):
    """An object stream's body holding `objects`, (number, body) pairs, uncompressed."""
    head, data = [], b""
    for number, body in objects:
        head.append(b"%d %d" % (number, len(data)))
        data += body + b"\n"
    first = b" ".join(head) + b"\n"
    return stream(b"/Type /ObjStm /N %d /First %d" % (len(objects), len(first)), first + data)


def stream(dictionary, data):
    """A stream object's body: `dictionary`'s entries and /Length, then `data`."""
    entries = dictionary + b" " if dictionary else b""
    return b"<< %s/Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream"


def document(bodies, header=b"%PDF-1.4", trailer=b"/Root 1 0 R"):
    """A whole file: `bodies` as objects 1, 2, ..., then a cross-reference table and a trailer
    with `trailer`'s entries."""
    pdf = PdfFile(header)
    for number, body in enumerate(bodies, start=1):
        pdf.add(number, body)
    pdf.table(trailer)
    return pdf.bytes()
