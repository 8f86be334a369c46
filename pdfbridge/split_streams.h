// Streams that pypdf's clone wrote more than once: each is one object of the copy again, as it
// is one object of the document.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

#include "pdfbridge/document.h"

namespace pdfbridge {

namespace py = pybind11;

// Makes every stream that the writer's clone holds several times one object again, and returns
// how many surplus objects went. pypdf 7.3.1 clones a stream anew each time an array refers to it
// (a content stream that two pages' /Contents arrays share, an ICC profile in a colour space
// array and an output intent, a function in a separation colour space), and each of those
// clones keeps the very data of the stream it was read from (its bytes object, or its span of the
// file); that is how they are known.
// It also puts one clone in two places of its list when an array names a stream inside a stream
// it duplicates (an indexed colour space's palette in an image that an array names), and that
// clone's own reference names the second place. The first place stays, and every reference to
// another one is turned to it. Streams of fewer
// than two bytes can share their bytes object without being one stream, so they are joined only
// when equal in every entry and byte: a copy may then hold as one what the document held as two
// identical empty streams, which draws the same. Call it on a writer fresh from its clone, before
// anything changes a stream's data.
size_t rejoin_split_streams(Writer& writer);

}  // namespace pdfbridge
