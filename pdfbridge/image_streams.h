// The JPEG and JPEG 2000 images of the stripping: the filters their streams have before the
// image's own, and the stream given new image bytes behind the same filters.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "pdfbridge/stripping.h"
#include "pdfbridge/view.h"

namespace pdfbridge {

namespace py = pybind11;

// The filters of the stream dictionary `stream` (its references resolved among `objects`) before its last one, outermost first, when the
// last is `image` (/DCTDecode, /JPXDecode) and each before it is one that is applied again once
// the image is rewritten (/FlateDecode, /ASCIIHexDecode, /ASCII85Decode); nullopt for any other
// stream.
std::optional<std::vector<std::string>> filters_around(const Objects& objects, Dictionary stream,
                                                      const std::string& image);

// Gives the JPEG or JPEG 2000 image `stream`, behind the filters `outer` (filters_around), the
// data that `rewrite` makes of its image's bytes: the outer filters decoded first, strictly and
// within a bound, and applied again after (Flate without a predictor: one with parameters is left
// alone). A stream whose outer filters do not decode so is left as it is.
void rewrite_stream(Dictionary stream, const std::vector<std::string>& outer, const JpegRewrite& rewrite);

}  // namespace pdfbridge
