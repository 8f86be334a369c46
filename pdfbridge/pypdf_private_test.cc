#include "pdfbridge/pypdf_private.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>
#include <string>

#include "pdfbridge/document.h"
#include "pdfbridge/walk.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using namespace pybind11::literals;
namespace internals = pdfbridge::pypdf_private;
using testing_support::py_path;
using testing_support::ScratchDir;

// What each private name is asked on: a document encrypted with an empty user password (by
// pypdf, with `algorithm`), its reader and the writer cloned from it.
struct Documents {
  py::object reader;
  py::object writer;
};

// One private name and a use of it as the tool makes it; `use` returns whether the answer is
// the kind the tool relies on.
struct PrivateName {
  const char* name;
  const char* algorithm;
  std::function<bool(const Documents&)> use;
  friend void PrintTo(const PrivateName& c, std::ostream* os) { *os << c.name; }
};

bool is(py::handle object, const char* module, const char* type) {
  return py::isinstance(object, py::module_::import(module).attr(type));
}

py::object stream_of(const Documents& d) {
  for (py::handle object : internals::writer_objects(d.writer)) {
    if (is(object, "pypdf.generic", "StreamObject")) return py::reinterpret_borrow<py::object>(object);
  }
  throw std::runtime_error("the test document has no stream");
}

const PrivateName kNames[] = {
    {"PdfWriter._objects", "AES-256",
     [](const Documents& d) { return py::len(internals::writer_objects(d.writer)) > 3; }},
    {"PdfWriter._info", "AES-256",
     [](const Documents& d) {
       py::object info = internals::writer_info(d.writer);
       return is(info, "pypdf.generic", "DictionaryObject") && py::str(info["/Title"]).cast<std::string>() == "T";
     }},
    {"PdfWriter._info_obj", "AES-256",
     [](const Documents& d) { return pdfbridge::object_number(internals::writer_info_object(d.writer)) > 0; }},
    {"PdfWriter._add_object", "AES-256",
     [](const Documents& d) {
       const size_t before = py::len(internals::writer_objects(d.writer));
       py::object reference = internals::add_object(d.writer, py::module_::import("pypdf.generic").attr("NullObject")());
       return pdfbridge::object_number(reference) == static_cast<long>(before) + 1;
     }},
    {"PdfWriter._info_obj (set)", "AES-256",
     [](const Documents& d) {
       py::object own = py::module_::import("pypdf.generic").attr("DictionaryObject")();
       internals::give_info_object(d.writer, own);
       return internals::writer_info(d.writer).is(own) &&
              internals::writer_info_object(d.writer).attr("get_object")().is(own);
     }},
    {"PdfWriter._file_identifiers", "AES-256",
     [](const Documents& d) {
       d.writer.attr("generate_file_identifiers")();
       const bool made = py::len(internals::file_identifiers(d.writer)) == 2;
       internals::forget_file_identifiers(d.writer);
       return made && internals::file_identifiers(d.writer).is_none();
     }},
    {"PdfWriter._encrypt_entry", "AES-256",
     [](const Documents& d) {
       d.writer.attr("encrypt")("user_password"_a = "", "owner_password"_a = "o", "algorithm"_a = "AES-256");
       return is(internals::encrypt_entry(d.writer), "pypdf.generic", "DictionaryObject");
     }},
    {"PdfWriter._encryption and Encryption.encrypt_object", "RC4-128",
     [](const Documents& d) {
       d.writer.attr("encrypt")("user_password"_a = "", "owner_password"_a = "o", "algorithm"_a = "RC4-128");
       py::object text = py::module_::import("pypdf.generic").attr("TextStringObject")("plain");
       return !internals::encrypted(internals::security_handler(d.writer), text, 1).equal(text);
     }},
    {"PdfReader._encryption and Encryption.is_decrypted", "AES-256",
     [](const Documents& d) { return internals::opened(d.reader); }},
    {"Encryption's values and pypdf._encryption.AlgV4.verify_user_password", "RC4-128",
     [](const Documents& d) { return internals::empty_user_password(d.reader); }},
    {"Encryption's values and pypdf._encryption.AlgV5.verify_user_password", "AES-256",
     [](const Documents& d) { return internals::empty_user_password(d.reader); }},
    {"Encryption.version, revision, stream_filter, string_filter and embedded_file_filter", "AES-128",
     [](const Documents& d) {
       const internals::Decryption read = internals::decryption(d.reader);
       return read.version == 4 && read.revision == 4 && read.streams == "/AESV2" && read.strings == "/AESV2" &&
              read.embedded_files == "/AESV2";
     }},
    {"StreamObject._data", "AES-256",
     [](const Documents& d) {
       py::object stream = stream_of(d);
       internals::set_stream_data(stream, py::bytes("q Q"));
       return internals::stream_data(stream).equal(py::bytes("q Q")) && stream.attr("get_data")().equal(py::bytes("q Q"));
     }},
    {"PdfReader._startxref, xref, xref_objStm and resolved_objects", "AES-256",
     [](const Documents& d) {
       // The content stream of the first page, read as null from now on.
       py::object page = d.reader.attr("pages")[py::int_(0)];
       const long contents = page.attr("raw_get")("/Contents").attr("idnum").cast<long>();
       d.reader.attr("resolved_objects").attr("clear")();
       const std::string head = py::bytes(d.reader.attr("stream").attr("getvalue")())
                                    .cast<std::string>().substr(static_cast<size_t>(internals::startxref(d.reader)), 4);
       return head == "xref" && internals::null_objects(d.reader, {contents}) == 1 &&
              is(d.reader.attr("get_object")(contents), "pypdf.generic", "NullObject");
     }},
    {"StreamObject.decoded_self", "AES-256",
     [](const Documents& d) {
       py::object stream = stream_of(d);
       stream.attr("get_data")();
       internals::replace_stream_data(stream, py::bytes("0 0 m"));
       return stream.attr("get_data")().equal(py::bytes("0 0 m")) && stream["/Length"].cast<long>() == 5;
     }},
    {"PdfWriter._id_translated, clone_document_from_reader and PdfReader.resolved_objects", "AES-256",
     [](const Documents& d) {
       // What the clone took from the reader is out of the reader's cache, but for its streams.
       py::dict taken = d.writer.attr("_id_translated")[py::module_::import("builtins").attr("id")(d.reader)];
       py::dict cache = d.reader.attr("resolved_objects");
       size_t streams = 0;
       size_t others = 0;
       for (auto [key, number] : taken) {
         if (!py::isinstance<py::tuple>(key)) continue;
         py::tuple cached = py::make_tuple(key.cast<py::tuple>()[1], key.cast<py::tuple>()[0]);
         if (!cache.contains(cached)) {
           ++others;
         } else if (is(cache[cached], "pypdf.generic", "StreamObject")) {
           ++streams;
         } else {
           return false;
         }
       }
       return streams > 0 && others > 0;
     }},
    {"pypdf.xmp._XmpBuilder", "AES-256",
     [](const Documents&) {
       py::object document = internals::xmp_builder().attr("parseString")("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
       return py::str(document.attr("documentElement").attr("localName")).cast<std::string>() == "xmpmeta";
     }},
    {"PdfWriter._id_translated[id(reader)]", "AES-256",
     [](const Documents& d) {
       // The copy of the catalog is entered under the catalog's number and generation.
       py::object catalog = d.reader.attr("trailer").attr("raw_get")("/Root");
       py::object table = internals::translation_table(d.writer, d.reader);
       py::object number = table[py::make_tuple(catalog.attr("idnum"), catalog.attr("generation"))];
       return py::object(d.writer.attr("root_object").attr("indirect_reference").attr("idnum")).equal(number);
     }},
    {"DictionaryObject._new_for_clone", "AES-256",
     [](const Documents& d) {
       py::object stream = stream_of(d);
       py::object empty = internals::new_for_clone(stream);
       return py::type::of(empty).is(py::type::of(stream)) && py::len(empty) == 0 &&
              internals::new_for_clone(d.writer.attr("root_object")).attr("__class__").is(
                  py::module_::import("pypdf.generic").attr("DictionaryObject"));
     }},
    {"PdfWriter._objects kept while clone_document_from_reader takes the copies entered", "AES-256",
     [](const Documents& d) {
       // Every object the copy holds is one the document's catalog or information reaches, once,
       // at its own place: pypdf's clone copied none of them again after the bridge's copies.
       py::list objects = internals::writer_objects(d.writer);
       py::object reference_type = py::module_::import("pypdf.generic").attr("IndirectObject");
       std::set<long> reached;
       std::vector<py::object> pending{d.writer.attr("root_object").attr("indirect_reference"),
                                       internals::writer_info_object(d.writer)};
       while (!pending.empty()) {
         py::object value = pending.back();
         pending.pop_back();
         if (py::isinstance(value, reference_type)) {
           if (!reached.insert(value.attr("idnum").cast<long>()).second) continue;
           value = value.attr("get_object")();
         }
         if (py::isinstance<py::dict>(value)) {
           for (auto item : py::reinterpret_borrow<py::dict>(value)) pending.push_back(py::reinterpret_borrow<py::object>(item.second));
         } else if (py::isinstance<py::list>(value)) {
           for (py::handle item : value) pending.push_back(py::reinterpret_borrow<py::object>(item));
         }
       }
       long place = 0;
       for (py::handle object : objects) {
         ++place;
         if (object.attr("indirect_reference").attr("idnum").cast<long>() != place) return false;
       }
       return PyList_CheckExact(objects.ptr()) && reached.size() == py::len(objects);
     }},
    {"PdfReader.xref, xref_objStm and resolved_objects", "AES-256",
     [](const Documents& d) {
       // The document's six objects begin in the file where its table says, none is packed, and
       // the reader keeps what it read (its streams, which the clone leaves cached).
       py::dict offsets = internals::cross_references(d.reader)[py::int_(0)];
       size_t streams = 0;
       for (auto [key, object] : internals::resolved_objects(d.reader)) {
         streams += is(object, "pypdf.generic", "StreamObject") && py::isinstance<py::tuple>(key) ? 1 : 0;
       }
       return py::len(offsets) == 6 && py::len(internals::packed_objects(d.reader)) == 0 && streams == 1;
     }},
    {"PdfWriter._resolve_links", "AES-256",
     [](const Documents& d) {
       internals::resolve_links(d.writer);
       return true;
     }},
};

class PypdfPrivate : public testing::TestWithParam<PrivateName> {};

TEST_P(PypdfPrivate, NameStillServes) {
  ScratchDir dir;
  py::module_ pypdf = py::module_::import("pypdf");
  py::object made = pypdf.attr("PdfWriter")();
  made.attr("add_blank_page")("width"_a = 72, "height"_a = 72);
  py::object page = made.attr("pages")[py::int_(0)];
  page.attr("replace_contents")(pypdf.attr("generic").attr("ContentStream")(py::none(), made));
  made.attr("add_metadata")(py::dict("/Title"_a = "T"));
  made.attr("encrypt")("user_password"_a = "", "owner_password"_a = "owner", "algorithm"_a = GetParam().algorithm);
  const auto path = dir.path() / "in.pdf";
  made.attr("write")(py_path(path));

  const std::string version = py::str(pypdf.attr("__version__"));
  try {
    const pdfbridge::Reader reader = pdfbridge::read_document(py_path(path));
    const pdfbridge::Writer writer = pdfbridge::clone_writer(reader);
    const Documents documents{py::reinterpret_borrow<py::object>(reader.object()),
                              py::reinterpret_borrow<py::object>(writer.object())};
    EXPECT_TRUE(GetParam().use(documents))
        << "pypdf " << version << "'s " << GetParam().name << " no longer answers as the tool expects";
  } catch (py::error_already_set& e) {
    ADD_FAILURE() << "pypdf " << version << " moved or removed " << GetParam().name << ": " << e.what();
  }
}

// The writer's list is handed over as it is, or not at all: a copy of it would take no change.
TEST(WriterObjects, AreTheWritersListItselfOrATypeError) {
  py::object writer = py::module_::import("pypdf").attr("PdfWriter")();
  writer.attr("add_blank_page")("width"_a = 72, "height"_a = 72);
  internals::writer_objects(writer).append(py::none());
  EXPECT_TRUE(writer.attr("_objects")[py::int_(-1)].is_none());
  writer.attr("_objects") = py::tuple(writer.attr("_objects"));
  try {
    internals::writer_objects(writer);
    ADD_FAILURE() << "a tuple was taken for the writer's list";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_TypeError)) << e.what();
  }
}

// Where pypdf's clone fails over the copies (a page tree that holds itself), the writer's list
// is a plain list again, and the error is pypdf's.
TEST(CloneOverCopies, LeavesAPlainListWhenPypdfsCloneFails) {
  testing_support::Pdf pdf;
  pdf.pages = "/Kids [2 0 R] /Count 1";
  ScratchDir dir;
  const pdfbridge::Reader reader = pdfbridge::read_document(py_path(dir.write("in.pdf", pdf.bytes())));
  py::object writer = internals::writer_letting_go(reader.object(), py::none());
  bool copied = false;
  try {
    internals::clone_over_copies(writer, reader.object(), [&] { copied = true; });
    ADD_FAILURE() << "a page tree that holds itself was cloned";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("PdfReadError"))) << e.what();
  }
  EXPECT_TRUE(copied);
  EXPECT_TRUE(PyList_CheckExact(writer.attr("_objects").ptr()));
}

INSTANTIATE_TEST_SUITE_P(Names, PypdfPrivate, testing::ValuesIn(kNames), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

}  // namespace
