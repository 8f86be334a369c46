// The header of a PDF file: "%PDF-" and its version.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plain {

// Where readers look for the header: the first 1,024 bytes of the file.
inline constexpr size_t kHeaderSearch = 1024;

// Returns the first "%PDF-d.d" (a digit, a dot, a digit) in `start`, the first bytes of a file;
// "%PDF-1.7" when there is none (a damaged header such as "zPDF-1.7").
std::string pdf_header(std::string_view start);

// Returns the version that `text` ends with, a digit, a dot and a digit ("%PDF-1.7", or a
// catalog's /Version "/1.7"), as major * 10 + minor (17); 0 when it ends otherwise.
int pdf_version(std::string_view text);

}  // namespace plain
