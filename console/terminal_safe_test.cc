/*
 * Checks the escaping at the edges of its ranges, with a table for ordinary text and separate
 * tests for NUL, undecodable bytes and a non-string argument.
 */
#include "console/terminal_safe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace py = pybind11;

struct EscapeCase {
  const char* input;
  const char* shown;
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.input; }
};

class TerminalSafe : public testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalSafe, EscapesControlsOnly) {
  EXPECT_EQ(console::terminal_safe(py::str(GetParam().input)).cast<std::string>(), GetParam().shown);
}

// The bytes C2 9B are UTF-8 for U+009B, a C1 control, and are escaped; C2 A0 is U+00A0, just past
// that range, and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSafe,
    testing::Values(EscapeCase{"plain text", "plain text"},
                    EscapeCase{"line\nforged", "line\\nforged"},
                    EscapeCase{"a\rb", "a\\rb"},
                    EscapeCase{"tab\tkept", "tab\tkept"},
                    EscapeCase{"\x1b[31mred", "\\x1b[31mred"},
                    EscapeCase{"del\x7f", "del\\x7f"},
                    EscapeCase{"c1 \xc2\x9b and \xc2\x80", "c1 \\x9b and \\x80"},
                    EscapeCase{"back\\slash", "back\\slash"},
                    EscapeCase{"日本語 ↓ \xc2\xa0", "日本語 ↓ \xc2\xa0"},
                    EscapeCase{"\x01\x1f", "\\x01\\x1f"}));

TEST(TerminalSafe, EscapesNul) {
  // The explicit length keeps the NUL and the letter after it; a plain C string would end at "a".
  EXPECT_EQ(console::terminal_safe(py::str(std::string("a\0b", 3))).cast<std::string>(), "a\\x00b");
}

TEST(TerminalSafe, EscapesUndecodableC1BytesAndKeepsOtherBytes) {
  // Byte 0x9B decodes to U+DC9B and is shown as \x9b, while 0xE9, 0xA0 and 0xFF lie outside 0x80
  // to 0x9F and come back from fsencode as the same bytes.
  py::str text = py::module_::import("os").attr("fsdecode")(py::bytes("caf\xe9\n\x9b\x80\x9f\xa0\xff"));
  py::str shown = console::terminal_safe(text);
  EXPECT_EQ(py::bytes(py::module_::import("os").attr("fsencode")(shown)).cast<std::string>(),
            "caf\xe9\\n\\x9b\\x80\\x9f\xa0\xff");
}

TEST(TerminalSafe, RefusesNonText) {
  EXPECT_THROW(console::terminal_safe(py::int_(1)), py::type_error);
}

}  // namespace
