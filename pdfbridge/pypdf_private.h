// The one door to pypdf's private names. pypdf (pinned in requirements/runtime.txt) has no public
// way to do a few things the tool needs: let a reader's objects go as a writer copies them,
// reach the writer's object list, its document information object and its security handler,
// replace a stream's bytes without decoding them, check the user password alone, read how a
// reader decrypts, and parse XMP with its hardened builder. Every such name is used here and
// nowhere else, each function saying what it is for; pypdf_private_test.cc names the attribute
// that a pypdf release moved or removed.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pdfbridge::pypdf_private {

namespace py = pybind11;

// A new, empty PdfWriter that lets go of each of `reader`'s objects once it has taken a copy of
// it: its table of what it took from the reader (PdfWriter._id_translated) drops each object
// from the reader's cache (resolved_objects) as it is entered, so that the reader's objects and
// their copies are not all in memory at once. Streams stay cached: their copies share their very
// data, which joins again the streams that pypdf copies once per path. With an `origin`
// (file_span::origin_of the reader's file, which must be the file as it stands, not decrypted),
// each stream of at least 4 KiB whose bytes stand so in the file has them replaced by its span
// as it is entered, so that neither the reader nor the copy holds them; None keeps every
// stream's bytes. An object that pypdf asks for again is read again from the file.
py::object writer_letting_go(py::handle reader, py::handle origin);

// Copies `reader`'s document into `writer` (one that writer_letting_go made for it) as
// PdfWriter(clone_from=reader) copies it: clone_document_from_reader, then the file
// identifiers made byte strings, however they were read.
void clone_into(py::handle writer, py::handle reader);

// PdfWriter._objects: the writer's list of objects, object number n at index n - 1, None where
// an object was dropped. The list itself, never a copy: changes to it change the writer. Raises
// TypeError when pypdf holds anything but a list there.
py::list writer_objects(py::handle writer);

// PdfWriter._info: the writer's document information dictionary, resolved, or None when it has
// none. The dictionary itself: changes to it change the writer.
py::object writer_info(py::handle writer);

// PdfWriter._info_obj: the indirect object that holds the document information, or None.
py::object writer_info_object(py::handle writer);

// Makes `dictionary` a new object of the writer's (PdfWriter._add_object) and the writer's
// document information (PdfWriter._info_obj), leaving the earlier one where it was.
void give_info_object(py::handle writer, py::handle dictionary);

// Makes `object` a new object of the writer's (PdfWriter._add_object); returns its reference.
py::object add_object(py::handle writer, py::handle object);

// PdfWriter._file_identifiers: the file identifier array the writer will write, or None.
py::object file_identifiers(py::handle writer);

// Sets PdfWriter._file_identifiers to None, so that generate_file_identifiers makes new ones
// rather than keep the clone's.
void forget_file_identifiers(py::handle writer);

// PdfWriter._encrypt_entry: the encryption dictionary the writer will write, or None.
py::object encrypt_entry(py::handle writer);

// PdfReader._startxref: where the file's last startxref says its newest cross-reference
// section starts, as read (pypdf may have read the sections from elsewhere when it was wrong).
int64_t startxref(py::handle reader);

// Makes each reference to the objects `numbers` read as null, whatever generation it names and
// whether the number stood in a table or an object stream of an earlier revision: their entries
// in PdfReader.xref and xref_objStm get a null in the reader's cache (resolved_objects). Before
// anything is read of them. Returns how many entries.
size_t null_objects(py::handle reader, const std::vector<long>& numbers);

// PdfReader._encryption and PdfWriter._encryption: the security handler (a
// pypdf._encryption.Encryption), or None for a document that is not encrypted.
py::object security_handler(py::handle document);

// Encryption.is_decrypted of the reader's security handler: whether the reader opened the
// document (with any password). False for a reader without one.
bool opened(py::handle reader);

// Whether the empty password is the user password of the reader's security handler (which it
// must have). pypdf's decrypt("") tries the owner password first and answers "owner" also when
// both are empty, so the user password is checked alone, with pypdf._encryption's algorithms:
// AlgV4.verify_user_password for revisions 2 to 4, AlgV5's for AES-256.
bool empty_user_password(py::handle reader);

// How the reader's security handler (which it must have) decrypts, as pypdf read the /Encrypt
// dictionary: Encryption.version (/V) and .revision (/R), whatever their PDF type (pypdf takes a
// real /V such as 4.0 as it stands and drops the fraction of a real /R), and the methods it
// picked for streams, strings and embedded files (Encryption.stream_filter, .string_filter,
// .embedded_file_filter): "/V2" (RC4), "/AESV2", "/AESV3" or "/Identity". Below /V 4 all three
// are "/V2"; from /V 4 on each is the /CFM of the crypt filter that /StmF, /StrF and /EFF name,
// /StmF and /StrF left out being /Identity, /EFF left out /StmF's. pypdf decrypts embedded files
// with the method for streams.
struct Decryption {
  long version = 0;
  long revision = 0;
  std::string streams;
  std::string strings;
  std::string embedded_files;
};
Decryption decryption(py::handle reader);

// Encryption.encrypt_object: `object` (number `number`, generation 0) as the security handler
// `handler` encrypts it for writing; `object` itself is not changed.
py::object encrypted(py::handle handler, py::handle object, long number);

// StreamObject._data: the stream's data as the file holds it (encoded), as bytes (read from the
// file when the stream has a span of it, see writer_letting_go), or whatever else pypdf put
// there.
py::object stream_data(py::handle stream);

// StreamObject._data as it is stored: bytes, or a span of the file (file_span), which streams
// that pypdf copied from one stream share.
py::object stored_data(py::handle stream);

// Gives a stream that has a span of the file its bytes again, for code that reads
// StreamObject._data itself (pypdf's get_data and filters); a stream holding bytes stays as it
// is.
void hold_stream_data(py::handle stream);

// Replaces the stream's encoded data (StreamObject._data) without decoding or encoding it; the
// caller keeps /Length and /Filter right.
void set_stream_data(py::handle stream, py::handle data);

// Gives the stream the encoded bytes `data` in place of its own: StreamObject._data, a /Length
// that follows them, and no decoded copy of the old data (StreamObject.decoded_self, which
// get_data keeps). The caller keeps /Filter and /DecodeParms right.
void replace_stream_data(py::handle stream, py::handle data);

// A new pypdf.xmp._XmpBuilder: expat's DOM builder that refuses entity declarations and
// counts elements and depth as they open.
py::object xmp_builder();

// PdfWriter._id_translated[id(reader)]: the table of what `writer` (one that writer_letting_go
// made for `reader`) took from the reader, (number, generation) -> the writer's object number.
// The table itself: an entry made in it lets the reader's object go as writer_letting_go says.
py::object translation_table(py::handle writer, py::handle reader);

// DictionaryObject._new_for_clone: an empty dictionary (or stream) of the class of
// `dictionary`, to receive the entries of a copy of it.
py::object new_for_clone(py::handle dictionary);

// Runs `copy_objects`, which fills `writer` (one that writer_letting_go made for `reader`) with
// copies of the reader's objects, each entered in translation_table, then clone_into: pypdf's
// clone finds every object it reaches already entered and takes the copy made, so it neither
// copies an object twice nor descends into one (PdfWriter.clone_reader_document_root empties
// PdfWriter._objects first: the list keeps its objects while it does). The writer's list is a
// plain list again afterwards, whatever happens.
void clone_over_copies(py::handle writer, py::handle reader, const std::function<void()>& copy_objects);

// PdfWriter._resolve_links: what PdfWriter.write does before it writes the objects (it turns
// the links of pages that add_page and merge took from another document to the copies of
// their pages).
void resolve_links(py::handle writer);

// PdfReader.xref: where each object of the reader's file begins, {generation: {number:
// offset}}, as pypdf read its cross-reference sections. The dictionary itself; TypeError when
// pypdf holds anything but a dict there.
py::dict cross_references(py::handle reader);

// PdfReader.xref_objStm: the objects that the reader's file keeps in object streams, {number:
// (stream's number, index)}. The dictionary itself; TypeError when it is no dict.
py::dict packed_objects(py::handle reader);

// PdfReader.resolved_objects: the reader's cache of the objects it has read, {(generation,
// number): object}, cross-reference streams among them. The dictionary itself; TypeError when
// it is no dict.
py::dict resolved_objects(py::handle reader);

}  // namespace pdfbridge::pypdf_private
