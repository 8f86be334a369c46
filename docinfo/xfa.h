// An XFA form's XML without the XMP packet that only describes the form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace docinfo {

// The name of the XFA packet that holds the form's XMP (title, author, subject, keywords, the
// designer and producer), in an /XFA array of packet names and streams.
inline constexpr std::string_view kXfaMetadataPacket = "xmpmeta";

// Returns the XFA form `xml` (an XDP document held as one stream) without the XMP packets among
// the children of its root element (`x:xmpmeta`, with any prefix), every other byte as it was:
// the packets before and after, the whitespace between them, the root's tags. Deeper elements
// of that name (form data) stay. Returns nullopt when there is no such packet, or when `xml` is
// not well-formed enough to tell where the packet ends (unbalanced tags, an unterminated
// comment, section or quote): it is then left as it is, never damaged.
std::optional<std::string> remove_xmp_packet(std::string_view xml);

}  // namespace docinfo
