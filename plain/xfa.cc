#include "plain/xfa.h"

#include <utility>
#include <vector>

namespace plain {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The local part of a qualified name: what follows its prefix and colon.
std::string_view local_part(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Where the markup that opens at `at` with `open` ends, just past `close`; npos when it is not
// closed.
size_t past(std::string_view xml, size_t at, std::string_view open, std::string_view close) {
  const size_t end = xml.find(close, at + open.size());
  return end == std::string_view::npos ? end : end + close.size();
}

// Where a declaration "<!...>" that opens at `at` ends, just past its '>': brackets of an
// internal subset and quoted literals may hold '>'. npos when it is not closed.
size_t past_declaration(std::string_view xml, size_t at) {
  int brackets = 0;
  char quote = 0;
  for (size_t i = at + 2; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// A tag "<name ...>", "<name .../>" or "</name>" that opens at `at`: its name, where it ends
// (just past its '>'), and whether it closes itself. `end` is npos when it is not closed.
struct Tag {
  std::string_view name;
  size_t end;
  bool empty;
};

Tag read_tag(std::string_view xml, size_t at) {
  size_t i = at + 1;
  if (i < xml.size() && xml[i] == '/') ++i;
  const size_t name_start = i;
  while (i < xml.size() && !is_space(xml[i]) && xml[i] != '/' && xml[i] != '>') ++i;
  Tag tag{xml.substr(name_start, i - name_start), std::string_view::npos, false};
  char quote = 0;
  for (; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      tag.end = i + 1;
      tag.empty = xml[i - 1] == '/';
      return tag;
    }
  }
  return tag;
}

}  // namespace

namespace {

// Where the XMP packets among the children of the root element of `xml` stand, [start, stop)
// each, in order; nullopt as remove_xmp_packet() says.
std::optional<std::vector<std::pair<size_t, size_t>>> packet_spans(std::string_view xml) {
  std::vector<std::string_view> open;
  std::vector<std::pair<size_t, size_t>> packets;
  size_t packet_start = std::string_view::npos;
  bool rooted = false;
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = xml.substr(at);
    size_t end = 0;
    if (rest.starts_with("<!--")) {
      end = past(xml, at, "<!--", "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      end = past(xml, at, "<![CDATA[", "]]>");
    } else if (rest.starts_with("<?")) {
      end = past(xml, at, "<?", "?>");
    } else if (rest.starts_with("<!")) {
      end = past_declaration(xml, at);
    } else {
      const Tag tag = read_tag(xml, at);
      end = tag.end;
      if (end == std::string_view::npos || tag.name.empty() ||
          tag.name.find_first_of("<>\"'=&") != std::string_view::npos) {
        return std::nullopt;
      }
      if (rest.starts_with("</")) {
        if (open.empty() || open.back() != tag.name) return std::nullopt;
        open.pop_back();
        if (open.size() == 1 && packet_start != std::string_view::npos) {
          packets.emplace_back(packet_start, end);
          packet_start = std::string_view::npos;
        }
      } else {
        // A second root element: not a document whose children can be told.
        if (open.empty() && rooted) return std::nullopt;
        rooted = true;
        const bool packet = open.size() == 1 && local_part(tag.name) == kXfaMetadataPacket;
        if (packet && tag.empty) {
          packets.emplace_back(at, end);
        } else if (!tag.empty) {
          if (packet) packet_start = at;
          open.push_back(tag.name);
        }
      }
    }
    if (end == std::string_view::npos) return std::nullopt;
    at = end;
  }
  if (!open.empty() || !rooted || packets.empty()) return std::nullopt;
  return packets;
}

}  // namespace

std::vector<std::string_view> xmp_packets(std::string_view xml) {
  std::vector<std::string_view> texts;
  for (const auto& [start, stop] : packet_spans(xml).value_or(std::vector<std::pair<size_t, size_t>>{})) {
    texts.push_back(xml.substr(start, stop - start));
  }
  return texts;
}

std::optional<std::string> remove_xmp_packet(std::string_view xml) {
  const auto spans = packet_spans(xml);
  if (!spans) return std::nullopt;
  const std::vector<std::pair<size_t, size_t>>& packets = *spans;
  std::string out;
  out.reserve(xml.size());
  size_t kept = 0;
  for (const auto& [start, stop] : packets) {
    out.append(xml.substr(kept, start - kept));
    kept = stop;
  }
  out.append(xml.substr(kept));
  return out;
}

namespace {

// Where the pseudo-attribute `generator="..."` of the `xfa` instruction whose parameters begin at
// `at` lies, from the white space before it to its closing quote: {npos, npos} when there is
// none, nullopt when the parameters are not name="value" pairs up to "?>". `xml` ends where the
// instruction ends, at its first "?>" (quotes do not hide one: an instruction is not a tag).
std::optional<std::pair<size_t, size_t>> generator_span(std::string_view xml, size_t at) {
  std::pair<size_t, size_t> found{std::string_view::npos, std::string_view::npos};
  for (;;) {
    const size_t before = at;
    while (at < xml.size() && is_space(xml[at])) ++at;
    if (xml.substr(at).starts_with("?>")) return found;
    if (at == before) return std::nullopt;
    const size_t name_start = at;
    while (at < xml.size() && !is_space(xml[at]) && xml[at] != '=' && xml[at] != '?') ++at;
    const std::string_view name = xml.substr(name_start, at - name_start);
    while (at < xml.size() && is_space(xml[at])) ++at;
    if (name.empty() || at >= xml.size() || xml[at] != '=') return std::nullopt;
    ++at;
    while (at < xml.size() && is_space(xml[at])) ++at;
    if (at >= xml.size() || (xml[at] != '"' && xml[at] != '\'')) return std::nullopt;
    const size_t close = xml.find(xml[at], at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    at = close + 1;
    if (name == "generator") {
      if (found.first != std::string_view::npos) return std::nullopt;
      found = {before, at};
    }
  }
}

}  // namespace

std::optional<std::string> remove_generator(std::string_view xml) {
  size_t at = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    while (at < xml.size() && is_space(xml[at])) ++at;
    const std::string_view rest = xml.substr(at);
    if (rest.starts_with("<?xfa") && rest.size() > 5 && (is_space(rest[5]) || rest.substr(5).starts_with("?>"))) {
      const size_t end = xml.find("?>", at + 5);
      if (end == std::string_view::npos) return std::nullopt;
      const std::optional<std::pair<size_t, size_t>> span = generator_span(xml.substr(0, end + 2), at + 5);
      if (!span || span->first == std::string_view::npos) return std::nullopt;
      std::string out(xml.substr(0, span->first));
      out.append(xml.substr(span->second));
      return out;
    }
    if (rest.starts_with("<?")) {
      at = past(xml, at, "<?", "?>");
    } else if (rest.starts_with("<!--")) {
      at = past(xml, at, "<!--", "-->");
    } else {
      return std::nullopt;
    }
    if (at == std::string_view::npos) return std::nullopt;
  }
}

std::optional<std::string> remove_describing_parts(std::string_view xml) {
  std::optional<std::string> without_packet = remove_xmp_packet(xml);
  std::optional<std::string> without_generator = remove_generator(without_packet ? *without_packet : xml);
  return without_generator ? without_generator : without_packet;
}

}  // namespace plain
