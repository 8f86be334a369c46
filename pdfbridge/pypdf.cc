/*
 * Carries out the reading, checking, cleaning and writing of PDFs by calling pypdf through
 * pybind11, and drops to the CPython list and dictionary calls where every object has to be
 * visited. A reader is cloned into a writer, and the later steps change that writer in place. They
 * share its `_objects` list, where object number n sits at index n - 1, and use Walk to go through
 * the containers nested in one object. Removing entries or replacing streams only unlinks objects;
 * drop_unreferenced() clears them afterwards, so it belongs after the changes and before write().
 */
#include "pdfbridge/pypdf.h"

#include "pdfbridge/header.h"
#include "pdfbridge/walk.h"

namespace pdfbridge {

namespace {

// After the first import this is only a lookup in Python's table of loaded modules, so calling it
// at every use is cheap.
py::module_ pypdf() {
  return py::module_::import("pypdf");
}

}  // namespace

void load() {
  pypdf();
}

namespace {

// Lets pypdf read streams whose declared length is at most `size` (a file's size, which such a
// stream fits in) beyond its own limit, for the rest of the run; a declared length beyond both
// stays refused, or recovered, as pypdf does. The limits on decompressed data stay as they are.
void allow_streams_within(py::handle size) {
  using namespace pybind11::literals;
  py::module_ package = pypdf();
  // Taking the larger value means the limit never shrinks: with a limit of 75 MB, a 10 MB file
  // leaves it alone, a 200 MB file raises it to 200 MB, and a 10 MB file opened after that keeps
  // 200 MB.
  py::object limit = package.attr("Configuration").attr("maximum_declared_stream_length");
  package.attr("overwrite_configuration")("maximum_declared_stream_length"_a =
                                              py::module_::import("builtins").attr("max")(limit, size));
}

}  // namespace

py::object open_reader(py::handle path) {
  py::object file = py::module_::import("io").attr("open")(path, "rb");
  // The size comes from the descriptor already open, so it belongs to the very file that is read
  // even if the path is replaced meanwhile. The limit must be raised before pypdf meets the first
  // stream.
  allow_streams_within(py::module_::import("os").attr("fstat")(file.attr("fileno")()).attr("st_size"));
  return pypdf().attr("PdfReader")(file);
}

py::object read_document(py::handle path) {
  // The file's size before pypdf reads it whole.
  allow_streams_within(py::module_::import("os").attr("stat")(path).attr("st_size"));
  return pypdf().attr("PdfReader")(path);
}

std::pair<size_t, size_t> objects_read(py::handle reader) {
  // Objects packed in object streams are listed apart from the others, which `xref` groups by
  // generation. With 10 objects of generation 0, 1 of generation 1 and 5 packed ones, the total is
  // 16.
  size_t listed = py::len(reader.attr("xref_objStm"));
  for (py::handle numbers : py::dict(reader.attr("xref")).attr("values")()) listed += py::len(numbers);
  return {py::len(reader.attr("resolved_objects")), listed};
}

namespace {

// The header "%PDF-x.y" in the first bytes of the reader's file; "%PDF-1.7" when there is
// none.
std::string header_of(py::handle reader) {
  py::object stream = reader.attr("stream");
  // pypdf reads objects from this same stream, so its position is put back after the look at the
  // start.
  py::object position = stream.attr("tell")();
  stream.attr("seek")(0);
  const auto start = stream.attr("read")(kHeaderSearch).cast<std::string>();
  stream.attr("seek")(position);
  return pdf_header(start);
}

}  // namespace

py::object clone_writer(py::handle source) {
  using namespace pybind11::literals;
  // A reader passed in is used as it is, sparing a second parse; anything else is taken for a path
  // and read whole.
  py::object reader = py::isinstance(source, pypdf().attr("PdfReader"))
                          ? py::reinterpret_borrow<py::object>(source)
                          : read_document(source);
  py::object writer = pypdf().attr("PdfWriter")("clone_from"_a = reader);
  // The header is taken from the reader's stream, so a reader passed in must still be open here.
  writer.attr("pdf_header") = py::bytes(header_of(reader));
  return writer;
}

py::object catalog_xmp(py::handle writer) {
  py::object metadata = writer.attr("root_object").attr("get")("/Metadata");
  // A missing entry is tested first, because Python's None has no get_object() to call.
  if (metadata.is_none()) return metadata;
  // The entry may be a reference to the stream. One that leads to something other than a stream
  // counts as no metadata.
  metadata = metadata.attr("get_object")();
  if (!py::isinstance(metadata, py::module_::import("pypdf.generic").attr("StreamObject"))) return py::none();
  // Only exceptions derived from Exception are swallowed; a KeyboardInterrupt, which is not, still
  // reaches the caller.
  try {
    return metadata.attr("get_data")();
  } catch (py::error_already_set& e) {
    // Data that cannot be decoded (an unknown filter, damaged compression) declares nothing.
    if (!e.matches(PyExc_Exception)) throw;
    return py::none();
  }
}

void set_catalog_xmp(py::handle writer, const std::string& packet) {
  py::module_ generic = py::module_::import("pypdf.generic");
  py::object name = generic.attr("NameObject");
  py::object stream = generic.attr("DecodedStreamObject")();
  stream[name("/Type")] = name("/Metadata");
  stream[name("/Subtype")] = name("/XML");
  stream.attr("set_data")(py::bytes(packet));
  // The catalog now points to a newly added object. The stream it replaces stays in the writer's
  // list until drop_unreferenced() clears it.
  writer.attr("root_object")[name("/Metadata")] = writer.attr("_add_object")(stream);
}

py::object document_info(py::handle document) {
  return document.attr("metadata");
}

py::list info_keys(py::handle info) {
  if (info.is_none()) return py::list();
  return py::list(info.attr("keys")());
}

py::object info_value(py::handle info, py::handle key) {
  // Subscripting uses pypdf's own lookup, which follows a reference to its target;
  // may_leave_unreferenced() uses raw_get() to see the reference itself.
  return info[key];
}

void set_info_entry(py::handle writer, py::handle key, py::handle text) {
  py::dict entry;
  entry[key] = text;
  // add_metadata() merges the one-entry dictionary into the existing information, so the other
  // entries stay.
  writer.attr("add_metadata")(entry);
}

void remove_info_entry(py::handle writer, py::handle key) {
  py::object info = writer.attr("_info");
  // The default given to pop() keeps a missing key from raising KeyError.
  if (!info.is_none()) info.attr("pop")(key, py::none());
}

bool may_leave_unreferenced(py::handle info) {
  if (info.is_none()) return false;
  py::module_ generic = py::module_::import("pypdf.generic");
  // Arrays and dictionaries count without a look inside, so the answer may be true although they
  // hold no reference. A plain text /Title gives false, and a /Title stored as a reference gives
  // true.
  py::tuple holders = py::make_tuple(generic.attr("IndirectObject"), generic.attr("ArrayObject"),
                                     generic.attr("DictionaryObject"));
  for (py::handle k : info_keys(info)) {
    if (py::isinstance(info.attr("raw_get")(k), holders)) return true;
  }
  return false;
}

namespace {

// Whether the stream dictionary's only filter is /DCTDecode (JPEG).
bool only_dct_filter(const Walk& walk, PyObject* stream) {
  // The lookup returns a borrowed pointer, null when there is no filter. /DCTDecode and
  // [/DCTDecode] are accepted, but [/FlateDecode /DCTDecode] is not, since its stored bytes are
  // compressed data and not yet a JPEG.
  auto filter = py::reinterpret_borrow<py::object>(PyDict_GetItemString(stream, "/Filter"));
  if (!filter) return false;
  if (walk.is_reference(filter.ptr())) filter = filter.attr("get_object")();
  if (PyList_Check(filter.ptr())) {
    if (PyList_GET_SIZE(filter.ptr()) != 1) return false;
    filter = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(filter.ptr(), 0));
  }
  return PyUnicode_Check(filter.ptr()) &&
         PyUnicode_CompareWithASCIIString(filter.ptr(), "/DCTDecode") == 0;
}

void rewrite_stream(py::handle stream, const JpegRewrite& rewrite) {
  // These are the stored, still encoded bytes. `data` keeps them alive while the callback looks at
  // them through a view, so the callback must not hold on to that view.
  py::object data = stream.attr("_data");
  if (!PyBytes_Check(data.ptr())) return;
  const std::optional<std::string> replaced = rewrite(
      std::string_view(PyBytes_AS_STRING(data.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(data.ptr()))));
  // No replacement leaves the stream untouched, its cached decoded copy and /Length included.
  if (!replaced) return;
  stream.attr("_data") = py::bytes(*replaced);
  // A decoded copy pypdf may have cached would still hold the old bytes.
  if (py::hasattr(stream, "decoded_self")) stream.attr("decoded_self") = py::none();
  py::module_ generic = py::module_::import("pypdf.generic");
  stream[generic.attr("NameObject")("/Length")] = generic.attr("NumberObject")(replaced->size());
}

}  // namespace

namespace {

// Raises pypdf's PdfReadError saying what a copy of the misread document would lose.
[[noreturn]] void refuse(const std::string& loss) {
  py::object error = pypdf().attr("errors").attr("PdfReadError");
  // The Python error has to be set first: error_already_set takes over whatever error is pending
  // when it is constructed.
  PyErr_SetObject(error.ptr(), py::str("pypdf misreads this document: " + loss +
                                       "; no copy was written").ptr());
  throw py::error_already_set();
}

// The type check comes first because the comparison is only defined for Python strings. Comparing
// with a C string avoids creating a Python object for each key visited.
bool is_key(PyObject* key, const char* name) {
  return PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, name) == 0;
}

// Requires pypdf's name type, so a text string that happens to read "/XRef" does not match.
bool is_name(PyObject* value, PyTypeObject* name_type, const char* name) {
  return PyObject_TypeCheck(value, name_type) &&
         PyUnicode_CompareWithASCIIString(value, name) == 0;
}

// The search returns the index of the first NUL, or a negative number when there is none; index 0
// therefore counts as found.
bool holds_nul(PyObject* value, PyTypeObject* name_type) {
  return PyObject_TypeCheck(value, name_type) &&
         PyUnicode_FindChar(value, 0, 0, PyUnicode_GET_LENGTH(value), 1) >= 0;
}

}  // namespace

void require_read_whole(py::handle writer, bool attachments_undecrypted) {
  py::module_ generic = py::module_::import("pypdf.generic");
  auto* name_type = reinterpret_cast<PyTypeObject*>(generic.attr("NameObject").ptr());
  auto* null_type = reinterpret_cast<PyTypeObject*>(generic.attr("NullObject").ptr());
  py::list objects = writer.attr("_objects");
  const Py_ssize_t count = PyList_GET_SIZE(objects.ptr());
  Walk walk;
  const auto resolve = [&](PyObject* value) { return walk.resolve(objects.ptr(), value); };
  // repr() shows a NUL as an escape sequence, which keeps the message readable.
  const auto name_text = [](PyObject* name) { return py::repr(name).cast<std::string>(); };

  // Throws at the first sign of a misread, so the order of the checks decides which loss is
  // reported when a container shows several.
  const auto visit = [&](PyObject* container) {
    if (PyList_Check(container)) {
      for (Py_ssize_t i = 0; i < PyList_GET_SIZE(container); ++i) {
        PyObject* item = PyList_GET_ITEM(container, i);
        if (holds_nul(item, name_type)) {
          refuse("the name " + name_text(item) + " holds a NUL byte, a delimiter taken into the "
                 "name, so the copy would lose the colour space, font or resource it names");
        }
      }
      return;
    }
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(container, &position, &key, &value)) {
      if (holds_nul(key, name_type) || holds_nul(value, name_type)) {
        refuse("the name " + name_text(holds_nul(key, name_type) ? key : value) +
               " holds a NUL byte, a delimiter taken into the name, so the copy would lose the "
               "colour space, font or resource it names");
      }
      if (is_key(key, "/Type") && is_name(value, name_type, "/XRef")) {
        refuse("it takes a cross-reference stream for a part of the document, so the copy "
               "would lose that part (a font, a page's comments, text)");
      }
      // Either sign is enough: /EF appears in the file specification that points to an attachment,
      // while /Type is optional in the attachment's own stream.
      if (attachments_undecrypted && (is_key(key, "/EF") ||
                                      (is_key(key, "/Type") &&
                                       is_name(value, name_type, "/EmbeddedFile")))) {
        refuse("its attachments are encrypted under a crypt filter of their own, which pypdf "
               "cannot decrypt, so the copy would hold them garbled");
      }
      // Only the key matters here. An image's own /Type /XObject has that name as its value and is
      // passed over.
      if (!is_key(key, "/XObject")) continue;
      PyObject* resources = resolve(value);
      if (resources == nullptr || !PyDict_Check(resources)) continue;
      Py_ssize_t at = 0;
      PyObject* resource_name = nullptr;
      PyObject* resource = nullptr;
      while (PyDict_Next(resources, &at, &resource_name, &resource)) {
        PyObject* target = resolve(resource);
        // Null or unresolvable targets are skipped, as they had no data to lose. If /Im1 leads to
        // a plain dictionary, the stream data that should follow it is gone and the copy is
        // refused.
        if (target == nullptr || target == Py_None || walk.is_stream(target) ||
            PyObject_TypeCheck(target, null_type)) {
          continue;
        }
        refuse("the image or form " + name_text(resource_name) + " is read without its data, "
               "so the copy would lose it");
      }
    }
  };
  // The reference callback is empty because references need no following: their targets have their
  // own turn in this list.
  for (Py_ssize_t i = 0; i < count; ++i) {
    walk.run(PyList_GET_ITEM(objects.ptr(), i), visit, [](PyObject*) {});
  }
}

bool info_is_shared(py::handle writer) {
  const long info = object_number(writer.attr("_info_obj"));
  // Number 0 stands for no information object of its own, so nothing can share it.
  if (info == 0) return false;
  // The catalog is compared directly, since it can be the same object without any object in the
  // list referring to it.
  if (object_number(writer.attr("root_object").attr("indirect_reference")) == info) return true;

  py::list objects = writer.attr("_objects");
  Walk walk;
  bool shared = false;
  const auto refers_to_info = [&](PyObject* reference) {
    shared = shared || object_number(reference) == info;
  };
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(objects.ptr()) && !shared; ++i) {
    // References from inside the information dictionary to itself do not make it shared. With
    // `info` 7, index 6 is skipped.
    if (i + 1 == info) continue;
    walk.run(PyList_GET_ITEM(objects.ptr(), i), [](PyObject*) {}, refers_to_info);
  }
  return shared;
}

void detach_info(py::handle writer) {
  py::object own = py::module_::import("pypdf.generic").attr("DictionaryObject")(writer.attr("_info"));
  // Once the writer points to the new object, changes to its information no longer reach the
  // shared one. This must therefore precede the edits when info_is_shared() returns true.
  writer.attr("_info_obj") = writer.attr("_add_object")(own);
}

namespace {

// Whether `value` (a pypdf text or byte string) is the text `text`.
bool is_text(PyObject* value, const std::string& text) {
  // pypdf may hold the same text as a string or as bytes: the string is compared as UTF-8, the
  // bytes exactly as stored.
  if (PyUnicode_Check(value)) return py::reinterpret_borrow<py::str>(value).cast<std::string>() == text;
  if (PyBytes_Check(value)) {
    return std::string_view(PyBytes_AS_STRING(value), static_cast<size_t>(PyBytes_GET_SIZE(value))) == text;
  }
  return false;
}

// Removes `keys` from the dictionary `container`; returns whether one was there.
bool remove_keys(PyObject* container, const std::vector<py::str>& keys) {
  bool removed = false;
  for (const py::str& key : keys) {
    // The result is 1 for present, 0 for absent and negative for an error, which must not pass for
    // absence.
    const int present = PyDict_Contains(container, key.ptr());
    if (present < 0 || (present == 1 && PyObject_DelItem(container, key.ptr()) != 0)) {
      throw py::error_already_set();
    }
    removed = removed || present == 1;
  }
  return removed;
}

// Stores `data` as the stream's data, compressed with /FlateDecode alone when the stream had a
// filter (what parameters the old one had no longer apply).
void replace_stream_data(py::handle stream, const std::string& data) {
  py::module_ generic = py::module_::import("pypdf.generic");
  py::object name = generic.attr("NameObject");
  if (stream.attr("get")("/Filter").is_none()) {
    stream.attr("_data") = py::bytes(data);
  } else {
    // Compression goes into `_data` directly, so /Filter and the cached decoded copy have to be
    // brought in line by hand.
    stream.attr("_data") = pypdf().attr("filters").attr("FlateDecode").attr("encode")(py::bytes(data));
    stream[name("/Filter")] = name("/FlateDecode");
    stream.attr("pop")("/DecodeParms", py::none());
    stream.attr("decoded_self") = py::none();
  }
  // Measured on what was stored, not on `data`: 10,000 bytes that compress to 2,000 give a /Length
  // of 2,000.
  stream[name("/Length")] = generic.attr("NumberObject")(py::len(stream.attr("_data")));
}

// The XFA form `xfa` (the resolved /XFA of an interactive form) without the packet
// `stripping.xfa_packet`: from an array of names and streams the pair goes; the XML of a single
// stream is rewritten. Returns whether a pair was removed.
bool strip_xfa(const Walk& walk, PyObject* objects, PyObject* xfa, const Stripping& stripping) {
  if (PyList_Check(xfa)) {
    bool removed = false;
    // The array alternates names and streams, so `i` moves by two and a last item without a
    // partner is left alone. After a removal `i` stays, because the next pair has slid into its
    // place: dropping b from [a, s1, b, s2, c, s3] at index 2 puts c there. Repeated packets of
    // the same name all go.
    for (Py_ssize_t i = 0; i + 1 < PyList_GET_SIZE(xfa);) {
      PyObject* name = walk.resolve(objects, PyList_GET_ITEM(xfa, i));
      if (name != nullptr && is_text(name, stripping.xfa_packet)) {
        if (PySequence_DelSlice(xfa, i, i + 2) != 0) throw py::error_already_set();
        removed = true;
      } else {
        i += 2;
      }
    }
    return removed;
  }
  if (!walk.is_stream(xfa)) return false;
  py::handle stream(xfa);
  py::object xml;
  try {
    xml = stream.attr("get_data")();
  } catch (py::error_already_set& e) {
    // A form whose XML cannot be decoded stays as it is.
    if (!e.matches(PyExc_Exception)) throw;
    return false;
  }
  if (!PyBytes_Check(xml.ptr())) return false;
  const std::optional<std::string> replaced = stripping.rewrite_xfa(
      std::string_view(PyBytes_AS_STRING(xml.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(xml.ptr()))));
  if (replaced) replace_stream_data(stream, *replaced);
  // Even after a rewrite the answer is false: the same stream object stays in use, so no object
  // has lost a reference here.
  return false;
}

}  // namespace

bool strip(py::handle writer, const Stripping& stripping) {
  const long info = object_number(writer.attr("_info_obj"));
  // The keys are turned into Python strings once, before the pass, rather than for each
  // dictionary.
  const std::vector<py::str> entries(stripping.entries.begin(), stripping.entries.end());
  const std::vector<py::str> usage_entries(stripping.usage_entries.begin(), stripping.usage_entries.end());
  const py::str usage("/Usage");
  const py::str xfa("/XFA");
  py::list objects = writer.attr("_objects");
  Walk walk;
  bool removed = false;
  const auto visit = [&](PyObject* container) {
    if (!PyDict_Check(container)) return;
    // The call stands to the left of || on purpose: with `removed` first, a true value would skip
    // the removal in every later dictionary. The same holds for the two calls below.
    removed = remove_keys(container, entries) || removed;
    // The usage dictionary can be a separate object that does not say what it is, so it is reached
    // through the dictionary whose /Usage entry names it.
    PyObject* usage_dictionary = walk.resolve(objects.ptr(), PyDict_GetItemWithError(container, usage.ptr()));
    if (usage_dictionary != nullptr && PyDict_Check(usage_dictionary)) {
      removed = remove_keys(usage_dictionary, usage_entries) || removed;
    }
    PyObject* form = walk.resolve(objects.ptr(), PyDict_GetItemWithError(container, xfa.ptr()));
    if (form != nullptr) removed = strip_xfa(walk, objects.ptr(), form, stripping) || removed;
    // A null from PyDict_GetItemWithError can mean a missing key or a failure; the pending error
    // tells them apart, for both lookups above.
    if (PyErr_Occurred() != nullptr) throw py::error_already_set();
    if (walk.is_stream(container) && only_dct_filter(walk, container)) {
      rewrite_stream(container, stripping.rewrite_jpeg);
    }
  };
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(objects.ptr()); ++i) {
    // The document information keeps its entries even when `stripping.entries` names the same
    // keys. If there is no such object, `info` is 0 and nothing is skipped.
    if (i + 1 == info) continue;
    walk.run(PyList_GET_ITEM(objects.ptr(), i), visit, [](PyObject*) {});
  }
  return removed;
}

void renew_file_identifier(py::handle writer) {
  // With an identifier still in place pypdf would keep its first half and renew only the second.
  // Since encryption keys can derive from the identifier, this has to run before protect().
  writer.attr("_file_identifiers") = py::none();
  writer.attr("generate_file_identifiers")();
}

void drop_unreferenced(py::handle writer) {
  // What pypdf's compress_identical_objects(remove_duplicates=False) keeps, without hashing
  // every object first: the objects that the catalog, the document information, the file
  // identifier and the encryption dictionary lead to.
  py::list objects = writer.attr("_objects");
  const Py_ssize_t count = PyList_GET_SIZE(objects.ptr());
  // Indexed by object number, which starts at 1, hence the extra element; slot 0 stays unused.
  std::vector<bool> reachable(static_cast<size_t>(count) + 1, false);
  // The pointers are borrowed from `objects`, which is not changed until this list has been worked
  // off.
  std::vector<PyObject*> to_walk;
  Walk walk;
  const auto reach = [&](PyObject* reference) {
    // A reference into another document carries that document's numbering and would mark an
    // unrelated object here.
    if (py::reinterpret_borrow<py::object>(reference).attr("pdf").ptr() != writer.ptr()) return;
    const long number = object_number(reference);
    if (number < 1 || number > count || reachable[static_cast<size_t>(number)]) return;
    // Marking before queueing puts each object in the queue at most once, so cycles such as a page
    // and its parent come to an end.
    reachable[static_cast<size_t>(number)] = true;
    to_walk.push_back(PyList_GET_ITEM(objects.ptr(), number - 1));
  };
  for (const char* root : {"root_object", "_info", "_file_identifiers", "_encrypt_entry"}) {
    py::object object = writer.attr(root);
    if (object.is_none()) continue;
    py::object reference = py::getattr(object, "indirect_reference", py::none());
    // A root that is an object of its own is reached by its reference, which marks its slot too;
    // walking it alone could leave the catalog itself to be cleared. A direct one, such as an
    // identifier array, has no slot and is walked in place.
    if (!reference.is_none()) {
      reach(reference.ptr());
    } else {
      walk.run(object.ptr(), [](PyObject*) {}, reach);
    }
  }
  while (!to_walk.empty()) {
    PyObject* object = to_walk.back();
    to_walk.pop_back();
    // A slot may itself hold a mere reference, which is then followed like any other.
    if (walk.is_reference(object)) {
      reach(object);
    } else {
      walk.run(object, [](PyObject*) {}, reach);
    }
  }
  for (Py_ssize_t i = 0; i < count; ++i) {
    // Slots are emptied, not deleted, so the remaining objects keep their numbers and the
    // references to them stay valid. If only objects 1 and 3 of 3 are reachable, index 1 becomes
    // None and object 3 stays at index 2.
    if (!reachable[static_cast<size_t>(i) + 1] && PyList_GET_ITEM(objects.ptr(), i) != Py_None) {
      // PyList_SetItem takes over the reference it is given, which is why the None is released to
      // it.
      if (PyList_SetItem(objects.ptr(), i, py::none().release().ptr()) != 0) throw py::error_already_set();
    }
  }
}

void write(py::handle writer, py::handle file) {
  writer.attr("write")(file);
}

void close(py::handle document) {
  document.attr("close")();
}

}  // namespace pdfbridge
