#include "testing/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pdfbridge/document.h"

namespace testing_support {

py::module_ pdf_writer() {
  py::dict modules = py::module_::import("sys").attr("modules");
  if (modules.contains("pdf_writer")) return modules["pdf_writer"];
  py::module_ util = py::module_::import("importlib.util");
  py::object found = util.attr("spec_from_file_location")("pdf_writer", PDF_DOCINFO_PDF_WRITER);
  py::object module = util.attr("module_from_spec")(found);
  found.attr("loader").attr("exec_module")(module);
  modules["pdf_writer"] = module;
  return module;
}

std::string Pdf::bytes() const {
  py::list bodies;
  bodies.append(py::bytes("<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"));
  bodies.append(py::bytes("<< /Type /Pages " + pages + " >>"));
  bodies.append(py::bytes("<< " + info + " >>"));
  for (const std::string& object : objects) bodies.append(py::bytes(object));
  std::string trailer = "/Root 1 0 R" + trailer_extra;
  if (has_info) trailer += " /Info " + info_object;
  return pdf_writer().attr("document")(bodies, py::bytes(header), py::bytes(trailer)).cast<std::string>();
}

pdfbridge::Writer cloned(py::handle path) {
  return pdfbridge::clone_writer(pdfbridge::read_document(path));
}

std::string written(const pdfbridge::Writer& writer) {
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
