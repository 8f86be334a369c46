/*
 * Checks that a span found in a file behaves as the bytes it stands for, that locate gives None
 * where the file's bytes differ, and that a file changed after the span was made is refused. Each
 * test writes a stream object through the fixture's open and passes the origin it returns to
 * locate, together with the bytes to look for. The origin is taken after the write, because it
 * records the file's state at that moment.
 */
#include "pdfbridge/file_span.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "testing/support.h"

namespace {

namespace py = pybind11;
namespace file_span = pdfbridge::file_span;
using testing_support::py_path;
using testing_support::ScratchDir;

// The data of the streams below: more than one chunk of the first comparison, every byte value.
std::string stream_bytes() {
  std::string data;
  // 7 and 256 share no factor, so every run of 256 bytes holds each value once: 0, 7, 14 and so
  // on, with i = 37 wrapping to 3.
  for (int i = 0; i < 9000; ++i) data.push_back(static_cast<char>(i * 7 % 256));
  return data;
}

// A file holding, from offset 0, `object`: a stream object's start, then `data`.
class FileSpan : public testing::Test {
 protected:
  // Writes `before` + `data` + "\nendstream\nendobj\n" and opens it; returns the origin.
  py::object open(const std::string& before, const std::string& data) {
    path_ = dir_.write("in.pdf", before + data + "\nendstream\nendobj\n");
    file_ = py::module_::import("io").attr("open")(py_path(path_), "rb");
    return file_span::origin_of(file_);
  }
  // Runs before the members are destroyed, so the file is closed while dir_ still exists. file_ is
  // null when nothing was opened, and closing a Python file twice does nothing. An exception
  // leaving a destructor would end the program.
  ~FileSpan() override {
    try {
      if (file_) file_.attr("close")();
    } catch (py::error_already_set&) {
      // A file that does not close is the scratch directory's to remove.
    }
  }
  ScratchDir dir_;
  std::filesystem::path path_;
  py::object file_;
};

TEST_F(FileSpan, FindsTheDataAfterEachEndOfLineAndReadsItBack) {
  const std::string data = stream_bytes();
  // The last form has a false start: the "stream" and newline inside the dictionary's string are
  // followed by ") /Length", not the data, so the search has to go on to the next keyword.
  for (const std::string before : {"4 0 obj\n<< /Length 9000 >>\nstream\n", "4 0 obj<</Length 9000>>stream \r\n",
                                   "4 0 obj<</Length 9000>>stream\r",
                                   "4 0 obj << /Name (stream\n) /Length 9000 >>\nstream\n"}) {
    const py::object origin = open(before, data);
    const py::bytes held(data);
    const py::object span = file_span::locate(origin, 0, held);
    ASSERT_TRUE(file_span::is_span(span)) << before;
    file_.attr("seek")(5);
    EXPECT_EQ(file_span::read(span).cast<std::string>(), data);
    EXPECT_EQ(py::len(span), data.size());
    EXPECT_TRUE(span.equal(held));
    EXPECT_EQ(py::hash(span), py::hash(held));
    EXPECT_EQ(py::module_::import("builtins").attr("bytes")(span).cast<std::string>(), data);
    EXPECT_EQ(py::module_::import("zlib").attr("crc32")(span).cast<long>(),
              py::module_::import("zlib").attr("crc32")(held).cast<long>());
    // Reading leaves the file where its reader had it.
    EXPECT_EQ(file_.attr("tell")().cast<long>(), 5);
    file_.attr("close")();
  }
}

TEST_F(FileSpan, NoneWhereTheFileDoesNotHoldTheData) {
  const std::string data = stream_bytes();
  const py::object origin = open("4 0 obj\n<< /Length 9000 >>\nstream\n", data);
  std::string changed_late = data;
  changed_late[8000] ^= 1;
  // The header takes 34 bytes, so offset 40 lies six bytes into the data, and the only "stream"
  // after it is the one in "endstream". In the third case the file matches up to its last byte and
  // lacks just "more".
  const struct {
    const char* name;
    long long offset;
    std::string data;
  } cases[] = {
      {"a byte differs past the first comparison", 0, changed_late},
      {"the data was mended: one byte short of the file's", 0, data.substr(1)},
      {"more data than the file holds", 0, data + "\nendstream\nendobj\nmore"},
      {"the offset is past the keyword", 40, data},
      {"the offset is past the end", 100000, data},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(file_span::locate(origin, c.offset, py::bytes(c.data)).is_none()) << c.name;
  }
}

TEST_F(FileSpan, ReadingAChangedOrClosedFileRaises) {
  const std::string data = stream_bytes();
  // Appending leaves the span's own bytes untouched, so that case raises only if the file's state
  // is compared, not just the bytes read.
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&, py::handle)> change;
    PyObject* error;
  } cases[] = {
      {"added to", [](const auto& path, py::handle) { std::ofstream(path, std::ios::binary | std::ios::app) << "more"; },
       PyExc_OSError},
      {"truncated", [](const auto& path, py::handle) { std::filesystem::resize_file(path, 100); }, PyExc_OSError},
      // The descriptor is gone: the system says nothing of it.
      {"closed", [](const auto&, py::handle file) { file.attr("close")(); }, PyExc_OSError},
  };
  for (const auto& c : cases) {
    const py::object origin = open("4 0 obj\n<< /Length 9000 >>\nstream\n", data);
    const py::object span = file_span::locate(origin, 0, py::bytes(data));
    ASSERT_TRUE(file_span::is_span(span));
    c.change(path_, file_);
    try {
      file_span::read(span);
      ADD_FAILURE() << c.name << ": no error";
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(c.error)) << c.name << ": " << e.what();
    }
    try {
      // Python code reaches the data this way, not through file_span::read, so it must be refused
      // as well.
      py::module_::import("builtins").attr("bytes")(span);
      ADD_FAILURE() << c.name << ": no error from the buffer";
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(c.error)) << c.name << ": " << e.what();
    }
    if (!file_.attr("closed").cast<bool>()) file_.attr("close")();
  }
}

}  // namespace
