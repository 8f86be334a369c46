// An XFA form's XML without what only describes the form: its XMP packet and the name of the
// program that wrote it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plain {

// The name of the XFA packet that holds the form's XMP (title, author, subject, keywords, the
// designer and producer), in an /XFA array of packet names and streams.
inline constexpr std::string_view kXfaMetadataPacket = "xmpmeta";

// The name of the XFA packet that opens the XDP document, in an /XFA array: its prolog (where
// the `xfa` processing instruction stands) and the start tag of the root element.
inline constexpr std::string_view kXfaPrologPacket = "preamble";

// Returns the XFA form `xml` (an XDP document held as one stream) without the XMP packets among
// the children of its root element (`x:xmpmeta`, with any prefix), every other byte as it was:
// the packets before and after, the whitespace between them, the root's tags. Deeper elements
// of that name (form data) stay. Returns nullopt when there is no such packet, or when `xml` is
// not well-formed enough to tell where the packet ends (unbalanced tags, an unterminated
// comment, section or quote): it is then left as it is, never damaged.
std::optional<std::string> remove_xmp_packet(std::string_view xml);

// Returns the XMP packets that remove_xmp_packet() removes from `xml`, each a view of its bytes
// from its start tag to its end tag, in order; none where it removes none.
std::vector<std::string_view> xmp_packets(std::string_view xml);

// Returns `xml` (an XDP document, or the packet that opens one) without the `generator`
// parameter of the `<?xfa ...?>` processing instruction of its prolog (the program and version
// that wrote the form) and the white space before it; the instruction's other parameters
// (`APIVersion`, the scripting version the form's scripts were written for) and every other byte
// stay. Only the prolog is read: the XML declaration, comments, other instructions and white
// space before the first element. Returns nullopt when there is no such parameter, or when the
// instruction's parameters are not `name="value"` pairs (it is then left as it is).
std::optional<std::string> remove_generator(std::string_view xml);

// Returns the XFA form `xml` (an XDP document held as one stream) without its XMP packets
// (remove_xmp_packet) and without its generator (remove_generator); nullopt when neither was there.
std::optional<std::string> remove_describing_parts(std::string_view xml);

}  // namespace plain
