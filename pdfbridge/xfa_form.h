// The XFA form of the stripping: its describing packet taken out of an /XFA array, and its XML
// rewritten where the form is held as one stream or opens with a packet of its own.
#pragma once

#include <pybind11/pybind11.h>

#include "pdfbridge/stripping.h"
#include "pdfbridge/telling.h"
#include "pdfbridge/view.h"

namespace pdfbridge {

// The XFA form `xfa` (the resolved /XFA of an interactive form, among `objects`) without the packet
// `stripping.xfa_packet`: from an array of names and streams the pair goes, and the packet that
// opens the document is rewritten; the XML of a single stream is rewritten. What goes is found
// by `teller` (the packet's properties, the generator) before it goes. Returns whether a pair
// was removed.
bool strip_xfa(const Objects& objects, Value xfa, const Stripping& stripping, const Teller& teller);

}  // namespace pdfbridge
