#include "pdfbridge/object_streams.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/view.h"
#include "plain/header.h"

namespace pdfbridge {

bool uses_object_streams(const Reader& document) {
  const py::handle reader = document.object();
  if (py::len(pypdf_private::packed_objects(reader)) > 0) return true;
  // pypdf keeps every cross-reference stream it read among the objects it resolved.
  py::dict resolved = pypdf_private::resolved_objects(reader);
  const Types types;
  bool found = false;
  Dictionary(Value(resolved)).for_each([&](Value, Value object) {
    found = found || (types.is_stream(object) && object.dictionary().holds("/Type", "/XRef"));
  });
  return found;
}

bool allows_object_streams(const Writer& copy) {
  const py::handle writer = copy.object();
  if (plain::pdf_version(writer.attr("pdf_header").cast<std::string>()) >= 15) return true;
  py::object version = writer.attr("root_object").attr("get")("/Version");
  if (version.is_none()) return false;
  version = version.attr("get_object")();
  // A name, "/1.5": a string there is no version.
  py::object name_type = py::module_::import("pypdf.generic").attr("NameObject");
  return py::isinstance(version, name_type) && plain::pdf_version(version.cast<std::string>()) >= 15;
}

namespace {

// An entry of the cross-reference stream: its type (0 free, 1 written at an offset, 2 held in
// an object stream) and its two fields (the next free number and the generation to reuse it
// with; the offset and 0; the object stream's number and the index in it).
struct Entry {
  unsigned type = 0;
  uint64_t first = 0;
  uint64_t second = 0;
};

// How many bytes `value` takes, big-endian; at least one.
int width_of(uint64_t value) {
  int width = 1;
  while (width < 8 && (value >> (8 * width)) != 0) ++width;
  return width;
}

// The cross-reference stream's data for `entries` with the field widths `widths`: each row
// filtered with PNG's Up predictor (a filter byte 2, then each byte less the one above it),
// which leaves mostly zeros where offsets grow steadily, for zlib to pack.
std::string predicted_rows(const std::vector<Entry>& entries, const int (&widths)[3]) {
  const int width = widths[0] + widths[1] + widths[2];
  const auto columns = static_cast<size_t>(width);
  std::string data;
  data.reserve(entries.size() * (columns + 1));
  std::string above(columns, '\0');
  std::string row;
  for (const Entry& entry : entries) {
    row.clear();
    for (const auto& [value, width] : {std::pair<uint64_t, int>{entry.type, widths[0]},
                                       {entry.first, widths[1]}, {entry.second, widths[2]}}) {
      for (int i = width - 1; i >= 0; --i) row.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    data.push_back('\x02');
    for (size_t i = 0; i < columns; ++i) data.push_back(static_cast<char>(row[i] - above[i]));
    above.swap(row);
  }
  return data;
}

// The serialization of one document: objects on their own, object streams, and the
// cross-reference stream that ends the file.
class PackedWriter {
 public:
  PackedWriter(const Writer& copy, py::handle file)
      : writer_(copy.object()),
        objects_(copy),
        file_(file),
        write_(file.attr("write")),
        tell_(file.attr("tell")),
        generic_(py::module_::import("pypdf.generic")),
        compress_(py::module_::import("zlib").attr("compress")),
        new_buffer_(py::module_::import("io").attr("BytesIO")),
        encryption_(pypdf_private::security_handler(writer_)),
        encrypt_entry_(pypdf_private::encrypt_entry(writer_)),
        root_(writer_.attr("root_object")) {}

  void write() {
    const long count = objects_.count();
    entries_.resize(static_cast<size_t>(count) + 1);
    next_number_ = count + 1;
    write_(py::bytes(writer_.attr("pdf_header").cast<std::string>() + "\n%\xE2\xE3\xCF\xD3\n"));
    for (long number = 1; number <= count; ++number) {
      // Borrowed: the writer's list holds every object while this runs.
      const py::handle object = objects_.at(number).handle();
      if (object.is_none()) continue;
      if (packable(object)) {
        pack(number, object);
      } else {
        write_object(number, object);
      }
    }
    write_object_stream();
    write_cross_reference_stream();
  }

 private:
  py::object name(const char* text) const { return generic_.attr("NameObject")(text); }
  py::object number(uint64_t value) const { return generic_.attr("NumberObject")(value); }
  uint64_t offset() const { return tell_().cast<uint64_t>(); }

  // Whether an object stream may hold `object`: not a stream, not the encryption dictionary,
  // not the catalog of an encrypted document.
  bool packable(py::handle object) const {
    if (objects_.types().is_stream(Value(object)) || object.is(encrypt_entry_)) return false;
    return encryption_.is_none() || !object.is(root_);
  }

  // Writes `object` on its own as object `number`; in an encrypted document, encrypted with its
  // number's key, but for the encryption dictionary itself.
  void write_object(long number, py::handle object) {
    if (static_cast<size_t>(number) >= entries_.size()) entries_.resize(static_cast<size_t>(number) + 1);
    entries_[static_cast<size_t>(number)] = {1, offset(), 0};
    write_(py::bytes(std::to_string(number) + " 0 obj\n"));
    const bool encrypt = !encryption_.is_none() && !object.is(encrypt_entry_);
    py::object written = encrypt ? pypdf_private::encrypted(encryption_, object, number)
                                 : py::reinterpret_borrow<py::object>(object);
    written.attr("write_to_stream")(file_);
    write_(py::bytes("\nendobj\n"));
  }

  // Adds `object` to the object stream being filled, which is written once full.
  void pack(long number, py::handle object) {
    if (!buffer_) buffer_ = new_buffer_();
    packed_.emplace_back(number, buffer_.attr("tell")().cast<uint64_t>());
    object.attr("write_to_stream")(buffer_);
    buffer_.attr("write")(py::bytes("\n"));
    if (packed_.size() == kObjectsPerStream) write_object_stream();
  }

  // Writes the objects packed so far as one compressed object stream, if there are any.
  void write_object_stream() {
    if (packed_.empty()) return;
    const long stream_number = next_number_++;
    std::string data;
    for (size_t i = 0; i < packed_.size(); ++i) {
      const auto& [number, at] = packed_[i];
      data += std::to_string(number) + ' ' + std::to_string(at) + (i + 1 < packed_.size() ? ' ' : '\n');
      entries_[static_cast<size_t>(number)] = {2, static_cast<uint64_t>(stream_number), i};
    }
    const size_t first = data.size();
    data += buffer_.attr("getvalue")().cast<std::string>();
    py::object stream = generic_.attr("StreamObject")();
    stream[name("/Type")] = name("/ObjStm");
    stream[name("/N")] = number(packed_.size());
    stream[name("/First")] = number(first);
    stream[name("/Filter")] = name("/FlateDecode");
    stream.attr("set_data")(compress_(py::bytes(data), kFlateLevel));
    write_object(stream_number, stream);
    packed_.clear();
    buffer_ = py::object();
  }

  // Ends the file: the cross-reference stream, with the trailer's entries, and where it starts.
  void write_cross_reference_stream() {
    const long own_number = next_number_;
    const uint64_t start = offset();
    entries_.resize(static_cast<size_t>(own_number) + 1);
    entries_[static_cast<size_t>(own_number)] = {1, start, 0};
    // Free numbers in a list from object 0, as pypdf's table keeps them: the last leads back
    // to 0; a freed number would be reused with generation 1.
    size_t last_free = 0;
    entries_[0] = {0, 0, 65535};
    for (size_t i = 1; i < entries_.size(); ++i) {
      if (entries_[i].type != 0) continue;
      entries_[last_free].first = i;
      entries_[i] = {0, 0, 1};
      last_free = i;
    }
    uint64_t widest_first = 0;
    uint64_t widest_second = 0;
    for (const Entry& entry : entries_) {
      widest_first = std::max(widest_first, entry.first);
      widest_second = std::max(widest_second, entry.second);
    }
    const int widths[3] = {1, width_of(widest_first), width_of(widest_second)};

    py::object stream = generic_.attr("StreamObject")();
    stream[name("/Type")] = name("/XRef");
    stream[name("/Size")] = number(entries_.size());
    stream[name("/W")] = generic_.attr("ArrayObject")(
        py::make_tuple(number(widths[0]), number(widths[1]), number(widths[2])));
    stream[name("/Root")] = root_.attr("indirect_reference");
    py::object info = pypdf_private::writer_info(writer_);
    if (!info.is_none()) stream[name("/Info")] = info.attr("indirect_reference");
    py::object identifiers = pypdf_private::file_identifiers(writer_);
    if (!identifiers.is_none()) stream[name("/ID")] = identifiers;
    if (!encrypt_entry_.is_none()) stream[name("/Encrypt")] = encrypt_entry_.attr("indirect_reference");
    stream[name("/Filter")] = name("/FlateDecode");
    py::object parameters = generic_.attr("DictionaryObject")();
    const int columns = widths[0] + widths[1] + widths[2];
    parameters[name("/Columns")] = number(static_cast<uint64_t>(columns));
    parameters[name("/Predictor")] = number(12);
    stream[name("/DecodeParms")] = parameters;
    stream.attr("set_data")(compress_(py::bytes(predicted_rows(entries_, widths)), kFlateLevel));

    write_(py::bytes(std::to_string(own_number) + " 0 obj\n"));
    stream.attr("write_to_stream")(file_);
    write_(py::bytes("\nendobj\nstartxref\n" + std::to_string(start) + "\n%%EOF\n"));
  }

  py::handle writer_;
  Objects objects_;
  py::handle file_;
  py::object write_;
  py::object tell_;
  py::module_ generic_;
  py::object compress_;
  py::object new_buffer_;
  py::object encryption_;
  py::object encrypt_entry_;
  py::object root_;
  std::vector<Entry> entries_;
  long next_number_ = 1;
  // The object stream being filled: its objects' numbers and where each starts in `buffer_`.
  std::vector<std::pair<long, uint64_t>> packed_;
  py::object buffer_;
};

}  // namespace

void write_packed(const Writer& copy, py::handle file) {
  // What PdfWriter.write_stream does before _write_pdf_structure, whose part PackedWriter
  // takes: links of pages that add_page took from another document are turned to the copies of
  // their pages (nothing to do for a clone, which takes no page so).
  pypdf_private::resolve_links(copy.object());
  PackedWriter(copy, file).write();
  file.attr("flush")();
}

}  // namespace pdfbridge
