// The text of an XMP packet: its bytes decoded strictly before any XML parser sees them, and
// the escaping of the text that the copy's own packet writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plain {

// Returns the text of the XMP packet `packet` as UTF-8, without a byte-order mark. Its
// encoding (UTF-8, UTF-16 or UTF-32, either byte order) is told by the byte-order mark, or else
// by where the zero bytes stand among the first four (an ASCII character such as the packet's
// first "<" is one non-zero byte among one, two or four); UTF-8 otherwise. Returns nullopt for
// text that is not valid in that encoding: a truncated or overlong sequence, an unpaired
// surrogate, a surrogate or a value beyond U+10FFFF written directly, a length that is not a
// whole number of code units.
std::optional<std::string> xmp_text(std::string_view packet);

// Returns xmp_text(packet); for a packet that it refuses, the packet's bytes (after a UTF-8
// byte-order mark) read as UTF-8 with each byte that begins no valid sequence as U+FFFD, so that
// a packet with a stray byte (a byte-order mark cut short in its xpacket instruction, as some
// producers write it) still tells its values. Text to tell values from, never to judge what the
// packet declares.
std::string xmp_text_replacing(std::string_view packet);

// Returns `text` with the characters that XML gives a meaning ("&", "<", ">", '"') written as
// entity references, for element text and attribute values.
std::string xml_escaped(std::string_view text);

}  // namespace plain
