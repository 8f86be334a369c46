#include "pdfbridge/document.h"

#include <gtest/gtest.h>

#include <string>

#include "pdfbridge/document.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::py_path;

class Document : public testing_support::PdfFileTest {};

TEST_F(Document, MissingFileRaisesFileNotFoundError) {
  try {
    pdfbridge::open_reader(py_path(dir_.path() / "absent.pdf"));
    FAIL() << "no error for a missing file";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_FileNotFoundError));
  }
}

}  // namespace
