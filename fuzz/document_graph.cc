#include "fuzz/document_graph.h"

#include <zlib.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

namespace {

// The words of the program. fuzz/make_corpus.py reads these four lists from this file, so that
// its seeds name the same words: keep each on its own lines, one quoted word after another.
// KEYS-BEGIN
const char* const kKeys[] = {
    "/Metadata", "/Info", "/I", "/T", "/B", "/D", "/V", "/DV", "/Perms", "/Threads", "/Usage",
    "/CreatorInfo", "/XFA", "/Type", "/S", "/PieceInfo", "/OCProperties", "/AcroForm", "/Names",
    "/EmbeddedFiles", "/F", "/UF", "/Unix", "/DOS", "/Mac", "/ID", "/Dests", "/Kids", "/Annots",
    "/A", "/Ref", "/Title", "/Author", "/Subject", "/Thumb", "/LastModified", "/PTEX.FileName",
    "/PTEX.InfoDict", "/SpiderInfo", "/IDS", "/URLS", "/Fields", "/SigFlags", "/DocMDP", "/UR3",
    "/Contents", "/ByteRange", "/Cert", "/DSS", "/EF", "/OCGs", "/Configs", "/Creator", "/K",
    "/SE", "/Foo", "/Zzz", "/Q", "/Deep", "/Private", "/OpenAction", "/N", "/P", "/R", "/FT",
    "/M", "/Filter", "/DecodeParms", "/StructTreeRoot", "/Outlines", "/First", "/Next", "/AF",
    "/Subtype", "/Producer", "/Keywords", "/CreationDate", "/ModDate", "/Trapped",
};
// KEYS-END
// NAMES-BEGIN
const char* const kNames[] = {
    "/Thread", "/Bead", "/Sig", "/Page", "/Pages", "/Catalog", "/Filespec", "/Part", "/Document",
    "/OCG", "/Annot", "/Link", "/Launch", "/GoTo", "/XObject", "/Form", "/Image", "/EmbeddedFile",
    "/Metadata", "/XML", "/DocTimeStamp", "/Adobe.PPKLite", "/OCMD", "/JavaScript", "/FileAttachment",
    "/Text", "/ObjStm", "/XRef", "/Sect", "/StructElem", "/Font", "/FlateDecode",
};
// NAMES-END
// TYPES-BEGIN
const char* const kTypes[] = {
    "/Bead", "/Thread", "/Sig", "/Page", "/Pages", "/Catalog", "/Filespec", "/Annot", "/OCG",
    "/Action", "/XObject", "/EmbeddedFile", "/Metadata", "/StructElem", "/DocTimeStamp", "/Font",
};
// TYPES-END
// TEXTS-BEGIN
const char* const kTexts[] = {
    "xmpmeta", "template", "datasets", "config", "x", "y", "a", "b", "file.pdf", "/home/someone/file.pdf",
    R"(C:\\someone\\file.pdf)", "Mac:file.pdf", "preamble", "postamble", "Sig1", "",
};
// TEXTS-END

// How many containers deep an entry's value goes (an extra array's items one less): each
// container reached from a deeper one is a reference instead.
constexpr int kEntryDepth = 6;

// Returns how many words a list holds.
template <typename T, size_t N>
constexpr size_t count(const T (&)[N]) {
  return N;
}

// The fuzzer's bytes, read from the front; past their end every byte reads as 0.
class Program {
 public:
  Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Returns the next byte, 0 past the end.
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // Returns whether every byte has been read.
  bool done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// One object of the document: a dictionary's entries (its body when it is not a dictionary),
// and a stream's data.
struct Object {
  bool dictionary = true;
  std::vector<std::string> keys;
  std::vector<std::string> values;
  std::string body;  // an array, a string or a number: the whole object
  bool stream = false;
  std::string data;
  std::string marker = "MkPlain";  // what its marked texts hold

  // Returns whether the dictionary has `key`.
  bool has(std::string_view key) const {
    for (const std::string& k : keys) {
      if (k == key) return true;
    }
    return false;
  }
  // Adds the entry unless the dictionary has `key` already (its first value stays).
  void set(std::string key, std::string value) {
    if (has(key)) return;
    keys.push_back(std::move(key));
    values.push_back(std::move(value));
  }
  // Returns the object as the file holds it, a stream's dictionary with its /Length.
  std::string text() const {
    if (!dictionary) return body;
    std::string out = "<<";
    for (size_t i = 0; i < keys.size(); ++i) out += " " + keys[i] + " " + values[i];
    if (stream) out += " /Length " + std::to_string(data.size());
    return out + " >>";
  }
};

// Returns `raw` compressed as /FlateDecode reads it (zlib).
std::string deflate(std::string_view raw) {
  uLongf length = compressBound(raw.size());
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
            Z_BEST_SPEED);
  out.resize(length);
  return out;
}

// Returns `raw` as /ASCIIHexDecode reads it, with its end marker.
std::string hex(std::string_view raw) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : raw) {
    out += digits[static_cast<uint8_t>(c) >> 4];
    out += digits[static_cast<uint8_t>(c) & 15];
  }
  return out + ">";
}

// Returns a JPEG marker segment: the marker, its length and `payload`.
std::string segment(uint8_t marker, std::string_view payload) {
  const size_t length = payload.size() + 2;
  return std::string{'\xff', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 255)} +
         std::string(payload);
}

// A 1x1 grey JPEG that decoders read, with the metadata the image pass removes (Exif, a
// comment): its tables, frame, scan and end as Pillow writes them.
std::string tiny_jpeg() {
  static const char kImage[] =
      "\xff\xdb\x00\x43\x00\x10\x0b\x0c\x0e\x0c\x0a\x10\x0e\x0d\x0e\x12\x11\x10\x13\x18\x28\x1a\x18\x16"
      "\x16\x18\x31\x23\x25\x1d\x28\x3a\x33\x3d\x3c\x39\x33\x38\x37\x40\x48\x5c\x4e\x40\x44\x57\x45\x37"
      "\x38\x50\x6d\x51\x57\x5f\x62\x67\x68\x67\x3e\x4d\x71\x79\x70\x64\x78\x5c\x65\x67\x63\xff\xc0\x00"
      "\x0b\x08\x00\x01\x00\x01\x01\x01\x11\x00\xff\xc4\x00\x1f\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xc4\x00\xb5\x10"
      "\x00\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7d\x01\x02\x03\x00\x04\x11\x05\x12"
      "\x21\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xa1\x08\x23\x42\xb1\xc1\x15\x52\xd1\xf0"
      "\x24\x33\x62\x72\x82\x09\x0a\x16\x17\x18\x19\x1a\x25\x26\x27\x28\x29\x2a\x34\x35\x36\x37\x38\x39"
      "\x3a\x43\x44\x45\x46\x47\x48\x49\x4a\x53\x54\x55\x56\x57\x58\x59\x5a\x63\x64\x65\x66\x67\x68\x69"
      "\x6a\x73\x74\x75\x76\x77\x78\x79\x7a\x83\x84\x85\x86\x87\x88\x89\x8a\x92\x93\x94\x95\x96\x97\x98"
      "\x99\x9a\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xc2\xc3\xc4\xc5"
      "\xc6\xc7\xc8\xc9\xca\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea"
      "\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x2b\xff\xd9";
  return std::string("\xff\xd8", 2) + segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
         segment(0xE1, std::string("Exif\0\0MkPlain camera", 20)) + segment(0xFE, "MkPlain comment") +
         std::string(kImage, sizeof kImage - 1);
}

// Returns the data of a stream of `kind`: page content, an XFA form, an XMP packet, a JPEG, an
// XFA template packet or text.
std::string stream_text(uint8_t kind) {
  switch (kind % 6) {
    case 0:
      return "0 0 m 100 100 l S";
    case 1:
      return "<?xml version='1.0'?><?xfa generator=\"Designer MkPlain\" APIVersion=\"3.6\"?>"
             "<xdp:xdp xmlns:xdp='http://ns.adobe.com/xdp/'><template/><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
             "<dc:title>MkPlain</dc:title></x:xmpmeta><datasets/></xdp:xdp>";
    case 2:
      return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
             "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''>"
             "MkPlain</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    case 3:
      return tiny_jpeg();
    case 4:
      return "<template xmlns='http://www.xfa.org/schema/xfa-template/3.3/'><subform/></template>";
    default:
      return "BT /F1 12 Tf (MkPlain) Tj ET";
  }
}

// Builds the values of the objects, depth first, from the program.
class Builder {
 public:
  Builder(Program& program, size_t objects, size_t pages, size_t first_page)
      : program_(program), objects_(objects), pages_(pages), first_page_(first_page) {}

  // Returns a direct value (or a reference) reaching at most `depth` containers down; its
  // marked texts hold `marker`.
  std::string value(int depth, const std::string& marker) {
    if (++values_ > kMaxValues) return "null";
    const uint8_t op = program_.next();
    const uint8_t arg = program_.next();
    const bool nested = depth > 0;
    switch (op % 16) {
      case 0:
        return kNames[arg % count(kNames)];
      case 1:
        return "(" + marker + std::to_string(markers_++) + ")";
      case 2:
        return std::string("(") + kTexts[arg % count(kTexts)] + ")";
      case 3:
        return std::to_string(arg);
      case 5:
        if (nested) return "<<" + entries(arg % 5, depth - 1, marker) + " >>";
        break;
      case 6:
        if (nested) return "[" + items(arg % 5, depth - 1, marker) + " ]";
        break;
      case 7:
        if (nested) {
          return std::string("<< /Type ") + kTypes[arg % count(kTypes)] + entries(program_.next() % 5, depth - 1, marker) +
                 " >>";
        }
        break;
      case 8:
        if (big_arrays_ < kMaxBigArrays) {
          ++big_arrays_;
          std::string out = "[";
          const size_t n = (size_t{arg} % 16 + 1) * 250;
          for (size_t i = 0; i < n; ++i) out += " " + std::to_string(i % 1000);
          return out + " ]";
        }
        break;
      case 9:
        return "3 0 R";
      case 10:
        return "1 0 R";
      case 11:
        return reference(first_page_ + arg % pages_);
      case 12:
        if (nested && arg & 128) return "<< /S /Launch /F " + file_reference(program_.next(), true, marker) + " >>";
        if (nested) return "<< /S /Thread /D " + reference(1 + arg % objects_) + " >>";
        break;
      case 13:
        if (nested) {
          return "<< /Type /Bead /T " + reference(1 + arg % objects_) + " /N " + reference(1 + program_.next() % objects_) +
                 " /P " + reference(first_page_ + program_.next() % pages_) + entries(program_.next() % 3, depth - 1, marker) +
                 " >>";
        }
        break;
      case 14:
        if (nested) return file_reference(arg, false, marker);
        break;
      case 15:
        return arg & 1 ? "true" : "null";
      default:
        break;
    }
    return reference(1 + arg % objects_);
  }

  // Returns a file reference (/Filespec), its entries chosen by the bits of `shape`. Where it is known
  // as one (by its /Type or /EF, or `known` by where it stands) and names its file by /F or
  // /UF, its platforms' names (/Unix, /DOS, /Mac) hold kPathMarker, `marker` otherwise.
  std::string file_reference(uint8_t shape, bool known, const std::string& marker) {
    known = known || shape & 1 || shape & 64;
    const std::string path = known && shape & 6 ? kPathMarker : marker;
    std::string out = shape & 1 ? "<< /Type /Filespec" : "<<";
    if (shape & 2) out += " /F (file.pdf)";
    if (shape & 4) out += " /UF (file.pdf)";
    if (shape & 8) out += " /Unix (/home/" + path + std::to_string(markers_++) + ")";
    if (shape & 16) out += " /DOS (C:\\\\" + path + std::to_string(markers_++) + ")";
    if (shape & 32) out += " /Mac (" + path + std::to_string(markers_++) + ")";
    if (shape & 64) out += " /EF << /F " + reference(1 + program_.next() % objects_) + " >>";
    if (shape & 128) out += " /ID [ <01> <02> ]";
    return out + " >>";
  }

  // Returns a text (marked or of the words) or a number.
  std::string direct(const std::string& marker) {
    const uint8_t choice = program_.next();
    if (choice % 3 == 0) return "(" + marker + std::to_string(markers_++) + ")";
    if (choice % 3 == 1) return std::string("(") + kTexts[program_.next() % count(kTexts)] + ")";
    return std::to_string(program_.next());
  }

  // Returns `n` entries " /Key value".
  std::string entries(size_t n, int depth, const std::string& marker) {
    std::string out;
    std::set<std::string_view> seen;
    for (size_t i = 0; i < n; ++i) {
      const char* key = kKeys[program_.next() % count(kKeys)];
      std::string v = value(depth, marker);
      if (!seen.insert(key).second) continue;
      out += std::string(" ") + key + " " + v;
    }
    return out;
  }

  // Returns `n` items " value".
  std::string items(size_t n, int depth, const std::string& marker) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += " " + value(depth, marker);
    return out;
  }

  // Returns a reference to the object `number`.
  static std::string reference(size_t number) { return std::to_string(number) + " 0 R"; }

 private:
  static constexpr size_t kMaxValues = 3000;
  static constexpr size_t kMaxBigArrays = 3;
  Program& program_;
  size_t objects_;
  size_t pages_;
  size_t first_page_;
  size_t values_ = 0;
  size_t big_arrays_ = 0;
  size_t markers_ = 0;
};

// Gives `object` a stream's data and filters from the program.
void make_stream(Object& object, Program& program) {
  object.stream = true;
  const uint8_t kind = program.next();
  const uint8_t filter = program.next();
  std::string raw = stream_text(kind);
  switch (filter % 6) {
    case 1:
      object.set("/Filter", "/FlateDecode");
      object.data = deflate(raw);
      return;
    case 2:
      object.set("/Filter", "[ /FlateDecode ]");
      object.set("/DecodeParms", "<< /Predictor 1 >>");
      object.data = deflate(raw);
      return;
    case 3:
      object.set("/Filter", "[ /ASCIIHexDecode /FlateDecode ]");
      object.data = hex(deflate(raw));
      return;
    case 4:
      object.set("/Filter", "/DCTDecode");
      object.data = tiny_jpeg();
      return;
    case 5:
      object.set("/Filter", "[ /FlateDecode /DCTDecode ]");
      object.data = deflate(tiny_jpeg());
      return;
    default:
      object.data = std::move(raw);
  }
}

// Where each object starts in the file, and writing objects and cross-reference sections.
class FileWriter {
 public:
  explicit FileWriter(size_t size) : offsets_(size + 1, 0) {}

  // The file so far.
  std::string& out() { return out_; }
  // Where the object `number` starts (0 before it is written).
  size_t offset(size_t number) const { return offsets_[number]; }

  // Appends the object `number`, noting where it starts.
  void write(size_t number, const Object& object) {
    offsets_[number] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n" + object.text();
    if (object.stream) out_ += "\nstream\n" + object.data + "\nendstream";
    out_ += "\nendobj\n";
  }

  // Makes room for objects up to `size`.
  void grow(size_t size) { offsets_.resize(size + 1, 0); }

 private:
  std::string out_;
  std::vector<size_t> offsets_;
};

// Returns a cross-reference table's 20-byte row.
std::string table_row(size_t offset, unsigned generation, char kind) {
  char row[21];
  std::snprintf(row, sizeof row, "%010zu %05u %c\r\n", offset, generation, kind);
  return row;
}

// Returns a cross-reference stream's row, as /W [ 1 4 2 ] lays it out.
std::string stream_row(uint8_t kind, size_t field, unsigned second) {
  return std::string{static_cast<char>(kind),
                     static_cast<char>((field >> 24) & 255),
                     static_cast<char>((field >> 16) & 255),
                     static_cast<char>((field >> 8) & 255),
                     static_cast<char>(field & 255),
                     static_cast<char>((second >> 8) & 255),
                     static_cast<char>(second & 255)};
}

}  // namespace

GraphDocument build_document(const uint8_t* data, size_t size) {
  Program program(data, size);
  const uint8_t flags = program.next();
  const size_t pages = 1 + (flags & 3) % 3;
  const bool incremental = flags & 4;
  const bool packed = flags & 8;
  static const size_t kInfoTargets[] = {3, 3, 3, 3, 3, 1, 2, 4};
  const size_t info_target = kInfoTargets[(flags >> 4) & 7];
  const bool trailer_id = !(flags & 128);
  const size_t extras = program.next() % 13;
  const uint8_t freeing = program.next();

  // 1 the catalog, 2 the page tree, 3 the document information, then the pages, their
  // contents, and the extra objects.
  const size_t first_page = 4;
  const size_t first_contents = first_page + pages;
  const size_t first_extra = first_contents + pages;
  const size_t objects = first_extra - 1 + extras;
  const size_t freed = incremental && extras > 0 ? first_extra + (freeing & 127) % extras : 0;
  const unsigned freed_generation = freeing >> 7;
  std::vector<Object> graph(objects + 1);
  Builder builder(program, objects, pages, first_page);

  graph[1].set("/Type", "/Catalog");
  graph[1].set("/Pages", "2 0 R");
  std::string kids;
  for (size_t i = 0; i < pages; ++i) kids += " " + Builder::reference(first_page + i);
  graph[2].set("/Type", "/Pages");
  graph[2].set("/Kids", "[" + kids + " ]");
  graph[2].set("/Count", std::to_string(pages));
  if (info_target == 3) graph[3].marker = kInfoMarker;
  size_t info_markers = 0;
  for (const char* key : {"/Author", "/Title", "/Subject", "/Producer", "/Creator"}) {
    graph[3].set(key, "(" + graph[3].marker + "A" + std::to_string(info_markers++) + ")");
  }
  for (size_t i = 0; i < pages; ++i) {
    Object& page = graph[first_page + i];
    page.set("/Type", "/Page");
    page.set("/Parent", "2 0 R");
    page.set("/MediaBox", "[ 0 0 200 200 ]");
    page.set("/Resources", "<< >>");
    page.set("/Contents", Builder::reference(first_contents + i));
    graph[first_contents + i].stream = true;
    graph[first_contents + i].data = stream_text(0);
  }
  for (size_t n = first_extra; n <= objects; ++n) {
    Object& object = graph[n];
    if (n == freed) object.marker = kFreedMarker;
    const uint8_t kind = program.next();
    switch (kind % 8) {
      case 3:
        object.dictionary = false;
        object.body = "[" + builder.items(program.next() % 6, kEntryDepth - 1, object.marker) + " ]";
        break;
      case 4:
        make_stream(object, program);
        break;
      case 5:
        object.set("/Type", kTypes[program.next() % count(kTypes)]);
        make_stream(object, program);
        break;
      case 6:
        // A text or a number of its own (an object's whole value is never a reference).
        object.dictionary = false;
        object.body = builder.direct(object.marker);
        break;
      case 7:
        object.set("/Type", kTypes[program.next() % count(kTypes)]);
        break;
      default:
        break;
    }
  }
  // The entries the program adds: to the catalog, the document information, a page or an
  // extra dictionary.
  std::vector<size_t> holders = {1, 3};
  for (size_t i = 0; i < pages; ++i) holders.push_back(first_page + i);
  for (size_t n = first_extra; n <= objects; ++n) {
    if (graph[n].dictionary) holders.push_back(n);
  }
  for (size_t i = 0; i < 64 && !program.done(); ++i) {
    Object& holder = graph[holders[program.next() % holders.size()]];
    const char* key = kKeys[program.next() % count(kKeys)];
    // The information's own entries hold its marker; what the program adds beside them may make
    // it more than information (an array, a reference), whose other entries a detached copy
    // leaves where the dictionary also serves: they are not marked.
    std::string v = builder.value(kEntryDepth, &holder == &graph[3] ? "MkPlain" : holder.marker);
    holder.set(key, std::move(v));
  }

  FileWriter file(objects);
  std::string& out = file.out();
  out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  const std::string trailer_entries = " /Root 1 0 R /Info " + Builder::reference(info_target) +
                                      (trailer_id ? " /ID [ <00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff> ]" : "");
  size_t xref_at = 0;
  size_t size_after = objects + 1;
  if (!packed) {
    for (size_t n = 1; n <= objects; ++n) file.write(n, graph[n]);
    xref_at = out.size();
    out += "xref\n0 " + std::to_string(objects + 1) + "\n" + table_row(0, 65535, 'f');
    for (size_t n = 1; n <= objects; ++n) out += table_row(file.offset(n), 0, 'n');
    out += "trailer\n<< /Size " + std::to_string(objects + 1) + trailer_entries + " >>\n";
  } else {
    // Every object but the streams in one object stream, then a cross-reference stream.
    const size_t container = objects + 1;
    const size_t xref = objects + 2;
    size_after = objects + 3;
    file.grow(xref);
    std::vector<size_t> packed_objects;
    std::string numbers;
    std::string bodies;
    for (size_t n = 1; n <= objects; ++n) {
      if (graph[n].stream) continue;
      numbers += std::to_string(n) + " " + std::to_string(bodies.size()) + " ";
      bodies += graph[n].text() + "\n";
      packed_objects.push_back(n);
    }
    for (size_t n = 1; n <= objects; ++n) {
      if (graph[n].stream) file.write(n, graph[n]);
    }
    Object stream;
    stream.set("/Type", "/ObjStm");
    stream.set("/N", std::to_string(packed_objects.size()));
    stream.set("/First", std::to_string(numbers.size()));
    stream.set("/Filter", "/FlateDecode");
    stream.stream = true;
    stream.data = deflate(numbers + bodies);
    file.write(container, stream);
    xref_at = out.size();
    std::string rows = stream_row(0, 0, 65535);
    for (size_t n = 1; n <= objects; ++n) {
      if (graph[n].stream) {
        rows += stream_row(1, file.offset(n), 0);
      } else {
        size_t index = 0;
        while (packed_objects[index] != n) ++index;
        rows += stream_row(2, container, static_cast<unsigned>(index));
      }
    }
    rows += stream_row(1, file.offset(container), 0) + stream_row(1, xref_at, 0);
    Object table;
    table.set("/Type", "/XRef");
    table.set("/Size", std::to_string(size_after));
    table.set("/W", "[ 1 4 2 ]");
    table.stream = true;
    table.data = rows;
    out += std::to_string(xref) + " 0 obj\n" + table.text().substr(0, table.text().size() - 2) + trailer_entries +
           " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  }
  out += "startxref\n" + std::to_string(xref_at) + "\n%%EOF\n";

  if (incremental) {
    // The update writes the document information anew (fresh texts) and frees one extra object
    // that other objects may still name.
    const size_t previous = xref_at;
    graph[3].values.clear();
    graph[3].keys.clear();
    for (const char* key : {"/Author", "/Title", "/Keywords"}) {
      graph[3].set(key, "(" + graph[3].marker + "U" + std::to_string(info_markers++) + ")");
    }
    file.grow(size_after + 1);
    file.write(3, graph[3]);
    xref_at = out.size();
    if (!packed) {
      out += "xref\n0 1\n" + table_row(0, 65535, 'f') + "3 1\n" + table_row(file.offset(3), 0, 'n');
      if (freed != 0) out += std::to_string(freed) + " 1\n" + table_row(0, freed_generation, 'f');
      out += "trailer\n<< /Size " + std::to_string(size_after) + trailer_entries + " /Prev " + std::to_string(previous) +
             " >>\n";
    } else {
      const size_t xref = size_after;
      std::string rows = stream_row(1, file.offset(3), 0);
      std::string index = "[ 3 1";
      if (freed != 0) {
        rows += stream_row(0, 0, freed_generation);
        index += " " + std::to_string(freed) + " 1";
      }
      rows += stream_row(1, xref_at, 0);
      index += " " + std::to_string(xref) + " 1 ]";
      Object table;
      table.set("/Type", "/XRef");
      table.set("/Size", std::to_string(xref + 1));
      table.set("/W", "[ 1 4 2 ]");
      table.set("/Index", index);
      table.set("/Prev", std::to_string(previous));
      table.stream = true;
      table.data = rows;
      out += std::to_string(xref) + " 0 obj\n" + table.text().substr(0, table.text().size() - 2) + trailer_entries +
             " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    }
    out += "startxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  }
  return GraphDocument{std::move(out), pages};
}

}  // namespace fuzzing
