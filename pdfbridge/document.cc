#include "pdfbridge/document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdfbridge/file_span.h"
#include "pdfbridge/pypdf_private.h"
#include "plain/xref_table.h"
#include "pdfbridge/split_streams.h"
#include "plain/header.h"

namespace pdfbridge {

void load() {
  py::module_::import("pypdf");
}

namespace {

// Lets pypdf read streams whose declared length is at most `size` (a file's size, which such a
// stream fits in) beyond its own limit, for the rest of the run; a declared length beyond both
// stays refused, or recovered, as pypdf does. The limits on decompressed data stay as they are.
void allow_streams_within(py::handle size) {
  using namespace pybind11::literals;
  py::module_ package = py::module_::import("pypdf");
  py::object limit = package.attr("Configuration").attr("maximum_declared_stream_length");
  package.attr("overwrite_configuration")("maximum_declared_stream_length"_a =
                                              py::module_::import("builtins").attr("max")(limit, size));
}

// Closes `file`, keeping whatever error is being raised; a failure to close is ignored.
void close_quietly(py::handle file) {
  const py::error_scope pending;
  try {
    file.attr("close")();
  } catch (py::error_already_set&) {
  }
}

// Returns a reader of the PDF file at `path`: from memory when the file holds at most
// `read_whole_up_to` bytes (none when it is 0), from the open file otherwise.
Reader reader_of(py::handle path, size_t read_whole_up_to) {
  py::object file = py::module_::import("io").attr("open")(path, "rb");
  try {
    py::object size = py::module_::import("os").attr("fstat")(file.attr("fileno")()).attr("st_size");
    allow_streams_within(size);
    if (read_whole_up_to > 0 && size.cast<size_t>() <= read_whole_up_to) {
      py::object whole = py::module_::import("io").attr("BytesIO")(file.attr("read")());
      file.attr("close")();
      file = std::move(whole);
    }
    py::object reader = py::module_::import("pypdf").attr("PdfReader")(file);
    return Reader(std::move(reader), std::move(file));
  } catch (py::error_already_set&) {
    close_quietly(file);
    throw;
  }
}

}  // namespace

Reader open_reader(py::handle path) {
  return reader_of(path, 0);
}

Reader read_document(py::handle path, size_t read_whole_up_to) {
  return reader_of(path, read_whole_up_to);
}

namespace {

// The object numbers that the cross-reference stream at `start` of the reader's file marks free;
// none where no such stream stands there, or pypdf cannot read it (within its own limits).
std::vector<long> freed_by_stream(py::handle reader, py::handle stream, int64_t start) {
  try {
    stream.attr("seek")(start);
    reader.attr("read_object_header")(stream);
    py::object xref = py::module_::import("pypdf.generic").attr("read_object")(stream, reader);
    if (!py::isinstance(xref, py::module_::import("pypdf.generic").attr("StreamObject")) ||
        !xref.attr("get")("/Type").equal(py::str("/XRef"))) {
      return {};
    }
    py::list widths = xref["/W"];
    if (py::len(widths) != 3) return {};
    const std::array<long, 3> row = {widths[0].cast<long>(), widths[1].cast<long>(), widths[2].cast<long>()};
    py::list index = xref.attr("get")("/Index", py::make_tuple(0, xref["/Size"]));
    std::vector<std::pair<long, long>> subsections;
    for (size_t i = 0; i + 1 < py::len(index); i += 2) {
      subsections.emplace_back(index[i].cast<long>(), index[i + 1].cast<long>());
    }
    const auto rows = xref.attr("get_data")().cast<std::string>();
    return plain::free_rows(rows, row, subsections).value_or(std::vector<long>{});
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
  } catch (const py::cast_error&) {  // a width, number or count that is no whole number
  }
  return {};
}

}  // namespace

void read_freed_as_null(Reader& document) {
  const py::handle reader = document.object();
  const int64_t start = pypdf_private::startxref(reader);
  py::object stream = reader.attr("stream");
  const py::object position = stream.attr("tell")();
  const auto end = stream.attr("seek")(0, 2).cast<int64_t>();
  if (start < 0 || start >= end) return;
  // A table is read in growing windows, most often one: it is small beside the document, and the
  // file may be too large to read whole.
  plain::FreeEntries free;
  for (int64_t window = 64 << 10;; window *= 4) {
    stream.attr("seek")(start);
    const auto bytes = stream.attr("read")(std::min(window, end - start)).cast<std::string>();
    free = plain::read_free_entries(bytes);
    if (free.found != plain::FreeEntries::Found::kCutOff || window >= end - start) break;
  }
  if (free.found == plain::FreeEntries::Found::kNoTable) {
    free.numbers = freed_by_stream(reader, stream, start);
    if (!free.numbers.empty()) free.found = plain::FreeEntries::Found::kTable;
  }
  stream.attr("seek")(position);
  if (free.found == plain::FreeEntries::Found::kTable) pypdf_private::null_objects(reader, free.numbers);
}

Reader::~Reader() {
  if (file_) close_quietly(file_);
}

size_t objects_listed(const Reader& document) {
  const py::handle reader = document.object();
  size_t listed = py::len(pypdf_private::packed_objects(reader));
  for (auto [generation, numbers] : pypdf_private::cross_references(reader)) listed += py::len(numbers);
  return listed;
}

size_t objects_held(const Writer& writer) {
  return py::len(pypdf_private::writer_objects(writer.object()));
}

namespace {

// The header "%PDF-x.y" in the first bytes of the reader's file; "%PDF-1.7" when there is
// none.
std::string header_of(py::handle reader) {
  py::object stream = reader.attr("stream");
  py::object position = stream.attr("tell")();
  stream.attr("seek")(0);
  const auto start = stream.attr("read")(plain::kHeaderSearch).cast<std::string>();
  stream.attr("seek")(position);
  return plain::pdf_header(start);
}

// Whether the reader reads from its file on disk, not from a copy in memory.
bool reads_from_disk(const Reader& reader) {
  return py::isinstance(reader.file(), py::module_::import("io").attr("BufferedReader"));
}

// What the copy's streams read their bytes from (file_span::origin_of): the reader's file, when
// it reads from a file on disk as it stands; None for one read whole into memory, whose streams
// hold their bytes already, or one that decrypts them.
py::object span_origin(const Reader& reader) {
  if (!reads_from_disk(reader) || reader.object().attr("is_encrypted").cast<bool>()) return py::none();
  return file_span::origin_of(reader.file());
}

}  // namespace

namespace {

// Raises pypdf's PdfReadError with `message`, saying that no copy was written.
[[noreturn]] void refuse(const std::string& message) {
  py::object error = py::module_::import("pypdf").attr("errors").attr("PdfReadError");
  py::set_error(error, py::str(message + "; no copy was written"));
  throw py::error_already_set();
}

// Returns what `read` returns, `read` reading `what` of a document with pypdf. Where pypdf fails
// with an error of its own (pypdf.errors), that error; where it fails with any other (an
// AttributeError, a TypeError ...: a document it did not foresee), pypdf's PdfReadError caused
// by it, saying that pypdf cannot read `what` and no copy was written.
template <typename Read>
py::object reading(const std::string& what, const Read& read) {
  try {
    return read();
  } catch (py::error_already_set& e) {
    py::module_ errors = py::module_::import("pypdf.errors");
    if (!e.matches(PyExc_Exception) || e.matches(errors.attr("PyPdfError")) || e.matches(PyExc_MemoryError)) throw;
    const std::string message = "pypdf cannot read " + what + "; no copy was written";
    py::raise_from(e, errors.attr("PdfReadError").ptr(), message.c_str());
    throw py::error_already_set();
  }
}

// Copies the objects of a reader that its catalog, document information and file identifiers
// lead to into a writer, each object once however many paths reach it, with a stack of its
// own: however deep the document nests and whatever cycles its references make, it holds a
// bounded stack and copies each object of the document at most once. pypdf's clone, which
// recurses, copies a stream anew each time an array names it (and so without end when the
// stream reaches itself so) and runs out of stack on long chains of objects. An object is
// entered in the writer's translation table (pypdf_private::translation_table) as soon as it
// is reached, before what it holds is copied, as pypdf enters it: the copy of a stream takes the
// stream's data as it stands then.
class Copier {
 public:
  Copier(py::handle writer, py::handle reader)
      : writer_(writer),
        objects_(pypdf_private::writer_objects(writer)),
        table_(pypdf_private::translation_table(writer, reader)),
        generic_(py::module_::import("pypdf.generic")),
        reference_(generic_.attr("IndirectObject")),
        dictionary_(generic_.attr("DictionaryObject")),
        array_(generic_.attr("ArrayObject")),
        stream_(generic_.attr("StreamObject")),
        null_(generic_.attr("NullObject")) {}

  // Copies `value`, a value of the reader's (an object, or a value in one), and everything it
  // leads to, depth first in the order of the entries, numbering each object when first reached,
  // as pypdf's clone does.
  void copy(py::handle value) {
    value_of(value);
    drain();
  }

  // Copies `container`, a dictionary or array that stands in no object of its own (the trailer's
  // catalog, written in the trailer itself), as an object of the writer's entered in the table
  // under `key`, and everything it leads to; returns its reference.
  py::object copy_as_object(py::handle container, py::handle key) {
    py::object reference = add(container, empty_like(container), key);
    drain();
    return reference;
  }

 private:
  // Copies what the containers reached hold, until none is left.
  void drain() {
    while (!pending_.empty()) {
      // Copying a value reads other objects, never the container being copied, which stays as
      // it is while its position is kept.
      Pending& top = pending_.back();
      const py::handle source = top.source;
      const py::handle target = top.target;
      Py_ssize_t at = top.at;
      if (PyDict_Check(source.ptr())) {
        PyObject* key = nullptr;
        PyObject* entry = nullptr;
        if (!PyDict_Next(source.ptr(), &at, &key, &entry)) {
          pending_.pop_back();
          continue;
        }
        top.at = at;
        const auto held_key = py::reinterpret_borrow<py::object>(key);
        const auto held_entry = py::reinterpret_borrow<py::object>(entry);
        // May reach a new container, to be copied next: `top` is not used after it.
        py::object copied = value_of(held_entry);
        if (PyObject_SetItem(target.ptr(), held_key.ptr(), copied.ptr()) != 0) throw py::error_already_set();
      } else {
        if (at >= PyList_GET_SIZE(source.ptr())) {
          pending_.pop_back();
          continue;
        }
        top.at = at + 1;
        const auto held_entry = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(source.ptr(), at));
        py::object copied = value_of(held_entry);
        if (PyList_Append(target.ptr(), copied.ptr()) != 0) throw py::error_already_set();
      }
    }
  }

  bool is(py::handle value, const py::object& type) const {
    const int found = PyObject_IsInstance(value.ptr(), type.ptr());
    if (found < 0) throw py::error_already_set();
    return found != 0;
  }
  bool is_container(py::handle value) const {
    return PyDict_Check(value.ptr()) ? is(value, dictionary_) : PyList_Check(value.ptr()) && is(value, array_);
  }

  // An empty container of the class of `source` (a dictionary, stream or array of pypdf's), to
  // receive its copy.
  py::object empty_like(py::handle source) const {
    if (Py_TYPE(source.ptr()) == reinterpret_cast<PyTypeObject*>(dictionary_.ptr())) return dictionary_();
    if (Py_TYPE(source.ptr()) == reinterpret_cast<PyTypeObject*>(array_.ptr())) return array_();
    if (PyList_Check(source.ptr())) return py::type::of(source)();
    return pypdf_private::new_for_clone(source);
  }

  // Makes `target`, the empty copy of `source`, the writer's next object, entered in the table
  // under `key` (none for a stream that stood in another object); the copy of a stream takes the
  // stream's data. Returns its reference; what `source` holds is copied later.
  py::object add(py::handle source, py::object target, py::handle key) {
    const auto number = static_cast<long>(PyList_GET_SIZE(objects_.ptr())) + 1;
    if (key && PyObject_SetItem(table_.ptr(), key.ptr(), py::int_(number).ptr()) != 0) throw py::error_already_set();
    if (PyList_Append(objects_.ptr(), target.ptr()) != 0) throw py::error_already_set();
    py::object reference = reference_(number, 0, writer_);
    target.attr("indirect_reference") = reference;
    if (is(source, stream_)) pypdf_private::set_stream_data(target, data_of(source));
    if (PyDict_Check(source.ptr()) || PyList_Check(source.ptr())) {
      pending_.push_back({py::reinterpret_borrow<py::object>(source), std::move(target)});
    }
    return reference;
  }

  // The data of the reader's stream `stream`; refuses a stream that pypdf gives without any.
  py::object data_of(py::handle stream) const {
    try {
      return pypdf_private::stored_data(stream);
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_AttributeError)) throw;
      py::object reference = py::getattr(stream, "indirect_reference", py::none());
      refuse("pypdf reads the stream " + (reference.is_none() ? std::string("held in another object") : text_of(reference)) +
             " without its data");
    }
  }

  // "6 0 R" for the reference to object 6.
  static std::string text_of(py::handle reference) {
    return std::string(py::str(reference.attr("idnum"))) + " " + std::string(py::str(reference.attr("generation"))) + " R";
  }

  // The object that `reference` names, as the reader reads it. Where pypdf fails with an error
  // of its own (pypdf.errors), that error; where it fails with any other (an AttributeError, a
  // TypeError ...: a document it did not foresee), pypdf's PdfReadError caused by it.
  py::object read(py::handle reference) const {
    return reading("the object " + text_of(reference), [&] { return reference.attr("get_object")(); });
  }

  // The copy of the reference `reference`: the writer's reference to the copy of the object it
  // names, made when it is the first to name it.
  py::object reference_to(py::handle reference) {
    if (reference.attr("pdf").ptr() == writer_.ptr()) return py::reinterpret_borrow<py::object>(reference);
    py::tuple key = py::make_tuple(reference.attr("idnum"), reference.attr("generation"));
    if (PyObject* number = PyDict_GetItemWithError(table_.ptr(), key.ptr())) {
      // The copy's own reference, as pypdf's clone shares it.
      const Py_ssize_t at = PyLong_AsSsize_t(number) - 1;
      if (at < 0 || at >= PyList_GET_SIZE(objects_.ptr())) {
        if (PyErr_Occurred()) throw py::error_already_set();
        return reference_(py::handle(number), 0, writer_);
      }
      return py::handle(PyList_GET_ITEM(objects_.ptr(), at)).attr("indirect_reference");
    }
    if (PyErr_Occurred()) throw py::error_already_set();
    py::object object = read(reference);
    if (PyObject_TypeCheck(object.ptr(), reinterpret_cast<PyTypeObject*>(reference_.ptr()))) {
      refuse("the object " + text_of(reference) + " is a reference to another object");
    }
    // An object that is null (one the newest revision frees among them) is null where it is named:
    // a reference to it is a reference to nothing.
    if (PyObject_TypeCheck(object.ptr(), reinterpret_cast<PyTypeObject*>(null_.ptr()))) return null_();
    if (!is_container(object)) return pypdf_clone(object, key, reference);
    return add(object, empty_like(object), key);
  }

  // The copy, by pypdf's clone, of `object`, which holds no other value (a number, a string, a
  // name, null): the writer's next object, entered in the table under `key`.
  py::object pypdf_clone(py::handle object, py::handle key, py::handle reference = {}) {
    if (object.is_none() && reference) {
      // A reference to nothing: pypdf's clone makes it a null object of the writer's.
      return reference.attr("clone")(writer_);
    }
    py::object copy = object.attr("clone")(writer_);
    py::object existing = py::getattr(copy, "indirect_reference", py::none());
    if (!existing.is_none() && existing.attr("pdf").ptr() == writer_.ptr()) return existing;
    return add(copy, copy, key);
  }

  // The copy of `value`, a value in an object of the reader's.
  py::object value_of(py::handle value) {
    if (PyObject_TypeCheck(value.ptr(), reinterpret_cast<PyTypeObject*>(reference_.ptr()))) return reference_to(value);
    if (!is_container(value)) {
      return py::hasattr(value, "clone") ? py::object(value.attr("clone")(writer_)) : py::reinterpret_borrow<py::object>(value);
    }
    py::object reference = py::getattr(value, "indirect_reference", py::none());
    if (!reference.is_none()) return reference_to(reference);
    // A stream stands in the file as an object of its own: the copy of one held in another
    // object is one too.
    if (is(value, stream_)) return add(value, empty_like(value), {});
    py::object target = empty_like(value);
    pending_.push_back({py::reinterpret_borrow<py::object>(value), target});
    return target;
  }

  py::handle writer_;
  py::list objects_;
  py::object table_;
  py::module_ generic_;
  py::object reference_;
  py::object dictionary_;
  py::object array_;
  py::object stream_;
  py::object null_;
  // The containers being copied, innermost last: each with its copy and the position of the next
  // value to copy (PyDict_Next's or the array's index).
  struct Pending {
    py::object source;
    py::object target;
    Py_ssize_t at = 0;
  };
  std::vector<Pending> pending_;
};

// Copies into `writer` the objects of `reader` that its catalog, document information and file
// identifiers lead to (Copier).
void copy_reachable(py::handle writer, py::handle reader) {
  Copier copier(writer, reader);
  // A dictionary written in the trailer itself (the catalog, or the document information): its
  // copy is an object of the writer's, entered under object 0 (which no object of a file is)
  // with a generation of its own, and the dictionary is told so, so that pypdf's clone takes the
  // copy for it as for every other object (rather than copy it again, recursing), and the
  // copy's trailer can name it.
  const auto copy_standing = [&](py::handle value, int generation) {
    if (!PyDict_Check(value.ptr()) || !py::getattr(value, "indirect_reference", py::none()).is_none()) {
      copier.copy(value);
      return;
    }
    copier.copy_as_object(value, py::make_tuple(0, generation));
    value.attr("indirect_reference") = py::module_::import("pypdf.generic").attr("IndirectObject")(0, generation, reader);
  };
  copy_standing(reading("the document's catalog", [&] { return reader.attr("root_object"); }), 0);
  py::object trailer = reader.attr("trailer");
  // The trailer's own entries, unresolved.
  if (PyObject* info = PyDict_GetItemString(trailer.ptr(), "/Info")) copy_standing(info, 1);
  if (PyObject* identifiers = PyDict_GetItemString(trailer.ptr(), "/ID")) copier.copy(identifiers);
}

}  // namespace

namespace {

// Document information left out of the copy (`left_out`, as the reader's trailer held it) that
// another object refers to is copied all the same: it becomes the copy's document information
// again, as it is in a copy that copies it, so that the passes know it for what it is (a
// thread's information, a name dictionary that is the document information).
void adopt_copied_information(Writer& copy, const Reader& reader, py::handle left_out) {
  if (!py::isinstance(left_out, py::module_::import("pypdf.generic").attr("IndirectObject"))) return;
  const py::object number = pypdf_private::translation_table(copy.object(), reader.object())
                                .attr("get")(py::make_tuple(left_out.attr("idnum"), left_out.attr("generation")));
  if (number.is_none()) return;
  const py::list objects = pypdf_private::writer_objects(copy.object());
  const long at = number.cast<long>();
  if (at < 1 || at > static_cast<long>(objects.size()) || objects[at - 1].is_none()) return;
  pypdf_private::give_info_object(copy.object(), objects[at - 1]);
}

}  // namespace

Writer clone_writer(const Reader& reader, const Copying& copying, Information information) {
  Writer copy(pypdf_private::writer_letting_go(reader.object(), span_origin(reader)));
  if (copying) copying(copy);
  // Left out by leaving the trailer without it while the copy is made: both copies read it there.
  py::object trailer = reader.object().attr("trailer");
  py::object left_out = information == Information::kLeftOut ? trailer.attr("pop")("/Info", py::none()) : py::none();
  try {
    reading("this document", [&] {
      pypdf_private::clone_over_copies(copy.object(), reader.object(),
                                       [&] { copy_reachable(copy.object(), reader.object()); });
      return py::none();
    });
  } catch (...) {
    if (!left_out.is_none()) trailer[py::module_::import("pypdf.generic").attr("NameObject")("/Info")] = left_out;
    throw;
  }
  if (!left_out.is_none()) {
    trailer[py::module_::import("pypdf.generic").attr("NameObject")("/Info")] = left_out;
    adopt_copied_information(copy, reader, left_out);
  }
  copy.object().attr("pdf_header") = py::bytes(header_of(reader.object()));
  rejoin_split_streams(copy);
  return copy;
}

void write(const Writer& writer, py::handle file) {
  writer.object().attr("write")(file);
}

void close(const Reader& reader) {
  release(reader);
  reader.file().attr("close")();
}

void release(const Reader& reader) {
  reader.object().attr("close")();
  if (!reads_from_disk(reader)) reader.file().attr("close")();
}

void close(const Writer& writer) {
  writer.object().attr("close")();
}

}  // namespace pdfbridge
