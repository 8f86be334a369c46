/*
 * Tables of inputs and expected results for finding the header and reading a version, damaged and
 * empty text included.
 */
#include "plain/header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(PdfHeader, FirstWholeHeaderOrPdf17) {
  // The s suffix keeps the zero byte inside the string; without it the text would end at "junk"
  // and give the default "%PDF-1.7".
  const std::pair<std::string, std::string> cases[] = {
      {"%PDF-1.4\n%\xe2\xe3", "%PDF-1.4"},
      {"junk\0before %PDF-2.0\n"s, "%PDF-2.0"},
      {"%PDF-x.y %PDF-1. %PDF-1.5", "%PDF-1.5"},
      {"%PDF-1.", "%PDF-1.7"},
      {"zPDF-1.4", "%PDF-1.7"},
      {"", "%PDF-1.7"},
  };
  for (const auto& [start, header] : cases) EXPECT_EQ(plain::pdf_header(start), header) << start;
}

TEST(PdfVersion, DigitDotDigitAtTheEndOrZero) {
  const std::pair<std::string, int> cases[] = {
      {"%PDF-1.4", 14}, {"%PDF-2.0", 20}, {"/1.5", 15}, {"1.7", 17},
      {"/1.5 ", 0},     {"/15", 0},       {"/1.x", 0},  {"/a.5", 0}, {".5", 0}, {"", 0},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(plain::pdf_version(text), version) << text;
}

}  // namespace
