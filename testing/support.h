// Test support for the C++ units: hand-written PDF files, scratch directories and captured
// console output. The test binaries' main starts the same embedded runtime as the tool.
#pragma once

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdfbridge/document.h"

namespace testing_support {

namespace py = pybind11;

// A small PDF file: object 1 the catalog, 2 the page tree, 3 the document information
// dictionary (named in the trailer only when `has_info` is set), then `objects` from number 4
// on.
struct Pdf {
  std::string header = "%PDF-1.4";
  bool has_info = true;
  std::string info;           // body of the /Info dictionary, e.g. "/Author (A) /Title (T)"
  std::string info_object = "3 0 R";  // what the trailer's /Info names
  std::string catalog_extra;  // more catalog entries, e.g. "/Metadata 4 0 R"
  std::string pages = "/Kids [] /Count 0";  // body of the page tree after /Type /Pages
  std::string trailer_extra;  // more trailer entries, e.g. "/ID [<01> <02>]"
  std::vector<std::string> objects;

  // Returns the file's bytes, with a correct cross-reference table, as the suite's writer
  // (tests/pdf_writer.py) writes them.
  std::string bytes() const;
};

// The suite's PDF writer (tests/pdf_writer.py), loaded from the source tree on first use: the
// units' documents are written as the black-box suite's are. For documents that Pdf does not
// write (object streams, cross-reference streams).
py::module_ pdf_writer();

// A fresh directory under the system's temporary directory, removed with its contents.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to the file `name` in the directory; returns its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Returns the bytes of the file at `path`.
std::string read_file(const std::filesystem::path& path);

// Returns a writer holding the copy of the PDF file at `path` (a path text), as the clearing
// clones it.
pdfbridge::Writer cloned(py::handle path);

// Returns the bytes that pdfbridge::write makes of `writer`'s document.
std::string written(const pdfbridge::Writer& writer);

// Returns `path` as a path text of the runtime.
py::str py_path(const std::filesystem::path& path);

// A test that reads hand-written PDF files from a scratch directory of its own.
class PdfFileTest : public testing::Test {
 protected:
  // Writes `pdf` as the file in.pdf; returns its path text.
  py::str write(const Pdf& pdf) { return py_path(dir_.write("in.pdf", pdf.bytes())); }
  ScratchDir dir_;
};

// Replaces the runtime's sys.stdout with an in-memory text stream while alive.
class CapturedStdout {
 public:
  CapturedStdout();
  ~CapturedStdout();
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  // Returns what was written so far.
  std::string text() const;

 private:
  py::object original_;
  py::object buffer_;
};

// Replaces the runtime's sys.stdin with an in-memory text stream holding `text` while alive.
class StdinFrom {
 public:
  explicit StdinFrom(const char* text);
  ~StdinFrom();
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

  // Returns what has not been read yet.
  std::string rest() const;

 private:
  py::object original_;
  py::object stream_;
};

}  // namespace testing_support
