// JPEG 2000 images without the parts that only describe them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plain {

// Returns the JPEG 2000 `data` (a JP2 file, or a raw codestream) without what only describes
// it: the JP2 file's top-level XML boxes ("xml "), UUID boxes ("uuid", XMP, GeoJP2 and others)
// and UUID information boxes ("uinf", with their URLs), and the codestream's comment segments
// (COM: the encoder and its version) in its main header and in its tile-part headers, each
// tile-part's length (Psot) and the codestream box's length following. The signature, the file
// type, the header (the colour box `colr`, ICC profile, resolution) and every coding byte stay
// as they are, byte for byte. A tile-part header's comment stays where the main header lists
// the tile-parts' lengths (TLM). Returns nullopt when there is nothing to remove, or when `data`
// cannot be read whole as such a file, or is one whose boxes refer to offsets in it (fragment
// tables): it is then left as it is, never damaged. The work is linear in the size of `data`.
std::optional<std::string> strip_jpeg2000_metadata(std::string_view data);

}  // namespace plain
