#include "pdfbridge/image_streams.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

namespace {

// The filters that a JPEG or JPEG 2000 image may stand behind and that are applied again once
// its describing parts are gone.
const char* const kFiltersAroundJpeg[] = {"/FlateDecode", "/ASCIIHexDecode", "/ASCII85Decode"};

// The most bytes a JPEG behind another filter may decode to: pypdf's own bound on what a Flate
// stream inflates to.
constexpr size_t kMostJpegBytes = 75'000'000;

// `data` decoded by the filter `name`, one of kFiltersAroundJpeg, strictly: nullopt unless the
// whole of it decodes and ends as its filter ends it (a lenient decoder's part of a JPEG would be
// written back as the whole), or when it would exceed kMostJpegBytes.
std::optional<py::object> decoded(const std::string& name, const py::object& data, const py::object& parameters) {
  if (name == "/FlateDecode") {
    // Parameters other than an empty dictionary (a predictor) are not applied again: left alone.
    if (!parameters.is_none() && py::len(parameters) != 0) return std::nullopt;
    py::object inflater = py::module_::import("zlib").attr("decompressobj")();
    py::object inflated;
    try {
      inflated = inflater.attr("decompress")(data, kMostJpegBytes);
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_Exception)) throw;
      return std::nullopt;
    }
    if (!inflater.attr("eof").cast<bool>() || !inflater.attr("unused_data").attr("strip")().cast<std::string>().empty()) {
      return std::nullopt;
    }
    return inflated;
  }
  // The data less its white space, which the ASCII filters skip.
  const auto text = py::bytes("").attr("join")(data.attr("split")()).cast<std::string>();
  try {
    if (name == "/ASCIIHexDecode") {
      if (text.empty() || text.back() != '>') return std::nullopt;
      std::string digits = text.substr(0, text.size() - 1);
      if (digits.size() % 2 != 0) digits += '0';
      return py::module_::import("binascii").attr("unhexlify")(py::bytes(digits));
    }
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "~>") != 0) return std::nullopt;
    return py::module_::import("base64").attr("a85decode")(py::bytes(text.substr(0, text.size() - 2)));
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return std::nullopt;
  }
}

// `data` encoded by the filter `name`, one of kFiltersAroundJpeg (Flate with no predictor).
py::object encoded(const std::string& name, const py::object& data) {
  if (name == "/FlateDecode") return py::module_::import("pypdf").attr("filters").attr("FlateDecode").attr("encode")(data);
  if (name == "/ASCIIHexDecode") {
    return py::module_::import("binascii").attr("hexlify")(data).attr("upper")().attr("__add__")(py::bytes(">"));
  }
  return py::module_::import("base64").attr("a85encode")(data).attr("__add__")(py::bytes("~>"));
}

}  // namespace

std::optional<std::vector<std::string>> filters_around(const Objects& objects, Dictionary stream,
                                                      const std::string& image) {
  const Value filter = objects.resolve(stream.get("/Filter"));
  if (!filter) return std::nullopt;
  std::vector<Value> chain;
  if (filter.is_array()) {
    const Array filters = filter.array();
    for (Py_ssize_t i = 0; i < filters.size(); ++i) chain.push_back(objects.resolve(filters[i]));
  } else {
    chain.push_back(filter);
  }
  std::vector<std::string> names;
  for (const Value name : chain) {
    if (!name.is_text()) return std::nullopt;
    names.push_back(*name.text());
  }
  if (names.empty() || names.back() != image) return std::nullopt;
  names.pop_back();
  for (const std::string& name : names) {
    if (std::find(std::begin(kFiltersAroundJpeg), std::end(kFiltersAroundJpeg), name) == std::end(kFiltersAroundJpeg)) {
      return std::nullopt;
    }
  }
  return names;
}

void rewrite_stream(Dictionary image, const std::vector<std::string>& outer, const JpegRewrite& rewrite) {
  if (!rewrite) return;
  const py::handle stream = image.value().handle();
  py::object data = pypdf_private::stream_data(stream);
  if (!Value(data).is_bytes()) return;
  py::object parameters = stream.attr("get")("/DecodeParms");
  if (!parameters.is_none()) parameters = parameters.attr("get_object")();
  for (size_t i = 0; i < outer.size(); ++i) {
    // A chain of filters has an array of parameters, one for each.
    py::object parameter = py::none();
    if (py::isinstance<py::list>(parameters) && i < py::len(parameters)) {
      parameter = parameters[py::int_(i)].attr("get_object")();
    }
    if (!py::isinstance<py::dict>(parameter)) parameter = py::none();
    std::optional<py::object> inner = decoded(outer[i], data, parameter);
    if (!inner) return;
    data = *inner;
  }
  const std::optional<std::string> replaced = rewrite(Value(data).bytes());
  if (!replaced) return;
  py::object stored = py::bytes(*replaced);
  for (size_t i = outer.size(); i-- > 0;) stored = encoded(outer[i], stored);
  pypdf_private::replace_stream_data(stream, stored);
}

}  // namespace pdfbridge
