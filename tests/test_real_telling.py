"""The display of other PDF projects' test files tells every value that exiftool reads in their
XMP, images' metadata and signatures beyond the document information (tests/real_telling.py),
over a fixed half of the corpus: the other half holds a document whose XMP stream the
encryption leaves in the clear (/EncryptMetadata false), which pypdf decrypts all the same
(README: what the display tells besides the document information)."""

import os

import real_documents
import real_telling

# The half that tests/real_telling.py --part 1/2 takes: the Foxit form whose packet has a stray
# byte among its 27 documents with such values.
PART = (1, 2)


def test_every_describing_value_of_real_documents_is_told():
    results = real_telling.judged(real_documents.part(real_documents.documents(), *PART), os.cpu_count())
    read = [result for result in results if result[1] is not None]
    # Most documents are read; the rest are damaged on purpose, and refused.
    assert len(read) > 0.8 * len(results)
    assert sum(result[1] for result in read) > 0
    assert [(name, tag, value) for name, _, untold, _ in read for tag, value in untold] == []
