// The escaping of the copy's packet writer: no character with a meaning stays bare, and
// reading the references back gives the text again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "plain/xmp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string escaped = plain::xml_escaped(text);
  FUZZ_CHECK(escaped.find_first_of("<>\"") == std::string::npos);
  std::string back;
  for (size_t i = 0; i < escaped.size();) {
    if (escaped[i] != '&') {
      back += escaped[i++];
      continue;
    }
    const size_t end = escaped.find(';', i);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view name = std::string_view(escaped).substr(i + 1, end - i - 1);
    FUZZ_CHECK(name == "amp" || name == "lt" || name == "gt" || name == "quot");
    back += name == "amp" ? '&' : name == "lt" ? '<' : name == "gt" ? '>' : '"';
    i = end + 1;
  }
  FUZZ_CHECK(back == text);
  return 0;
}
