#include "testing/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pdfbridge/document.h"

namespace testing_support {

std::string Pdf::bytes() const {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>",
      "<< /Type /Pages " + pages + " >>",
      "<< " + info + " >>",
  };
  bodies.insert(bodies.end(), objects.begin(), objects.end());

  std::string out = header + "\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    std::string number = std::to_string(offset);
    out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R" + trailer_extra;
  if (has_info) out += " /Info " + info_object;
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string written(py::handle writer) {
  py::object file = py::module_::import("io").attr("BytesIO")();
  pdfbridge::write(writer, file);
  return file.attr("getvalue")().cast<std::string>();
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "docinfo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path file = path_ / name;
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

py::str py_path(const std::filesystem::path& path) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(path.string()));
}

CapturedStdout::CapturedStdout() {
  py::module_ sys = py::module_::import("sys");
  original_ = sys.attr("stdout");
  buffer_ = py::module_::import("io").attr("StringIO")();
  sys.attr("stdout") = buffer_;
}

CapturedStdout::~CapturedStdout() {
  try {
    py::module_::import("sys").attr("stdout") = original_;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "sys.stdout not restored: " << e.what();
  }
}

std::string CapturedStdout::text() const {
  return buffer_.attr("getvalue")().cast<std::string>();
}

StdinFrom::StdinFrom(const char* text) {
  py::module_ sys = py::module_::import("sys");
  original_ = sys.attr("stdin");
  stream_ = py::module_::import("io").attr("StringIO")(text);
  sys.attr("stdin") = stream_;
}

StdinFrom::~StdinFrom() {
  try {
    py::module_::import("sys").attr("stdin") = original_;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "sys.stdin not restored: " << e.what();
  }
}

std::string StdinFrom::rest() const {
  return stream_.attr("read")().cast<std::string>();
}

}  // namespace testing_support
