// The header of a PDF file: "%PDF-" and its version.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdfbridge {

// Where readers look for the header: the first 1,024 bytes of the file.
inline constexpr size_t kHeaderSearch = 1024;

// Returns the first "%PDF-d.d" (a digit, a dot, a digit) in `start`, the first bytes of a file;
// "%PDF-1.7" when there is none (a damaged header such as "zPDF-1.7").
std::string pdf_header(std::string_view start);

}  // namespace pdfbridge
