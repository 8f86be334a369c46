/*
 * Strips unwanted entries from a writer's document in two stages. visit() takes the values of a
 * walk one at a time, removes what a dictionary shows by itself, rewrites JPEG and JPEG 2000
 * images, and sets aside the holders of usage and XFA entries and the threads. finish() then works
 * on the catalog and on what was set aside. A dictionary that may also serve as another part of
 * the document is not cut down: its holder gets a smaller copy instead. `removed_` gathers whether
 * entries went.
 */
#include "pdfbridge/stripping.h"

#include <tuple>

#include "pdfbridge/image_streams.h"
#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/xfa_form.h"

namespace pdfbridge {

// The names to look for are turned into Python strings once, here, because the same keys are tried
// on dictionary after dictionary. `teller_` is built on `objects_`, so `objects_` must stay
// declared before it in the class.
Stripper::Stripper(const Writer& writer, const Stripping& stripping, plain::Findings& findings)
    : stripping_(stripping),
      objects_(writer),
      teller_(objects_, findings),
      info_(object_number(pypdf_private::writer_info_object(writer.object()))),
      catalog_(writer.object().attr("root_object")),
      entries_(stripping.entries.begin(), stripping.entries.end()),
      usage_entries_(stripping.usage_entries.begin(), stripping.usage_entries.end()),
      name_trees_(stripping.name_trees.begin(), stripping.name_trees.end()),
      content_set_id_(stripping.content_set_id),
      dictionary_entry_(stripping.dictionary_entry),
      named_file_entries_(stripping.named_file_entries.begin(), stripping.named_file_entries.end()),
      embedded_file_entries_(stripping.embedded_file_entries.begin(), stripping.embedded_file_entries.end()),
      thread_information_kept_(stripping.thread_information_kept.begin(), stripping.thread_information_kept.end()),
      layer_configuration_entries_(stripping.layer_configuration_entries.begin(),
                                   stripping.layer_configuration_entries.end()) {
  // Entries put in place of shared ones have to be pypdf's own name and dictionary objects, or the
  // writer could not write them out.
  py::module_ generic = py::module_::import("pypdf.generic");
  name_type_ = generic.attr("NameObject");
  dictionary_type_ = generic.attr("DictionaryObject");
}

// Takes a container once however many ways lead to it, and keeps the order in which they were
// first reached. The owning reference keeps it alive, so that its address cannot pass to another
// object while `seen_` still lists it.
void Stripper::Kept::add(Value container) {
  if (seen_.insert(container.identity()).second) {
    all_.push_back(py::reinterpret_borrow<py::object>(container.handle()));
  }
}

// Reports the entry and then removes it, since the report needs the value and the container as
// they were. An absent key returns false and is not reported.
bool Stripper::remove_found(Dictionary container, const py::str& key, plain::Rule rule) {
  const Value value = container.get(key);
  if (!value) return false;
  teller_.removed({rule, key.cast<std::string>()}, container.value(), Value(catalog_), value);
  return container.remove(key);
}

bool Stripper::remove_found(Dictionary container, const std::vector<py::str>& keys, plain::Rule rule) {
  bool removed = false;
  // The call stands before the ||: the other way round, the first key removed would keep the
  // remaining ones from being tried. Updates of `removed_` follow the same order for the same
  // reason.
  for (const py::str& key : keys) removed = remove_found(container, key, rule) || removed;
  return removed;
}

void Stripper::rewrite_image(Dictionary container, const std::vector<std::string>& outer, const JpegRewrite& rewrite,
                             const ImageTags& tags, plain::Rule rule, const char* kind) {
  plain::Findings& findings = teller_.findings();
  rewrite_stream(container, outer, [&](std::string_view image) {
    std::optional<std::string> rewritten = rewrite(image);
    // No result means that the image needs no change: it is passed on as it is, and nothing is
    // reported.
    if (!rewritten) return rewritten;
    const plain::Place place{rule, kind};
    findings.found(place, "image");
    if (findings.with_values() && tags) {
      // The tags are read from `image`, the bytes before the rewrite, because the rewritten ones
      // may no longer hold them.
      for (const auto& [label, value] : tags(image)) {
        if (label == "XMP") {
          teller_.xmp(place, value);
        } else {
          findings.tell(place, label, value);
        }
      }
    }
    return rewritten;
  });
}

// Reports what stays in the copy, comments and attachments, and removes nothing.
void Stripper::find_kept(Dictionary container) {
  const Value subtype = objects_.resolve(container.get("/Subtype"));
  // Recognises an annotation by its /Rect and /Subtype. Widgets are left out because their /T is
  // the name of a form field and not an author.
  if (container.has("/Rect") && subtype.is_text() && !subtype.is_text("/Widget") && !subtype.is_text("/Link")) {
    // is_text() holds for names as well as strings, so a name in /T has to be ruled out
    // separately.
    if (const Value author = objects_.resolve(container.get("/T")); author.is_text() && !objects_.types().is_name(author)) {
      const plain::Place comments{plain::Rule::kKept, "comments"};
      teller_.findings().found(comments, "comment");
      teller_.strings(comments, author, "authors");
    }
  }
  if (container.has("/EF")) {
    const plain::Place attachments{plain::Rule::kKept, "attachments"};
    teller_.findings().found(attachments, "attachment");
    // /UF is the Unicode form of the file name and is preferred to /F when both are there.
    const Value name = container.has("/UF") ? container.get("/UF") : container.get("/F");
    if (name) teller_.strings(attachments, name, "attachments' names");
  }
}

// Tells where visit() may take the content set identifier. /Subtype counts only on a stream: a
// plain dictionary with /Subtype /Form does not pass.
bool Stripper::page_or_xobject(Dictionary container) const {
  return objects_.holds(container, "/Type", "/Page") ||
         (objects_.types().is_stream(container.value()) &&
          (objects_.holds(container, "/Subtype", "/Form") || objects_.holds(container, "/Subtype", "/Image")));
}

bool Stripper::file_reference(Dictionary container) const {
  if (container.has("/EF") || objects_.holds(container, "/Type", "/Filespec")) return true;
  // A dictionary with /S, such as an action, can have entries of the same names without being a
  // file specification, so it is ruled out before they are tried.
  if (container.has("/S")) return false;
  for (const py::str& name : named_file_entries_) {
    if (container.get(name)) return true;
  }
  return false;
}

void Stripper::strip_file_reference(Dictionary container) {
  if (!file_reference(container)) return;
  if (container.has("/UF") || container.has("/F")) {
    removed_ = remove_found(container, named_file_entries_, plain::Rule::kFileName) || removed_;
  }
  if (container.has("/EF")) {
    removed_ = remove_found(container, embedded_file_entries_, plain::Rule::kEmbeddedFile) || removed_;
  }
}

// `info_` may be below 1 or past the end of the list, so the range is checked before at() is
// asked; such a number matches no value.
bool Stripper::is_info(Value value) const {
  return info_ >= 1 && info_ <= objects_.count() && value.identity() == objects_.at(info_).identity();
}

// A reference can lead from a name dictionary or a layer configuration back to the catalog or the
// document information. Both are ruled out here, so that they do not lose entries under a rule
// meant for something else.
bool Stripper::neither_catalog_nor_info(Value value) const {
  return value.is_dictionary() && value.identity() != catalog_.ptr() && !is_info(value);
}

// When a shared usage dictionary is copied, these keys alone are carried over; its other entries
// belong to whatever else that dictionary is.
bool Stripper::is_usage_entry(Value key) {
  for (const char* name : {"/CreatorInfo", "/Language", "/Export", "/Zoom", "/Print", "/View", "/User", "/PageElement"}) {
    if (key.is_text(name)) return true;
  }
  return false;
}

bool Stripper::usage_in_place(Value value) const {
  return neither_catalog_nor_info(value) && !objects_.has_role(value);
}

void Stripper::strip_usage(Dictionary holder) {
  const Value usage = objects_.resolve(holder.get(usage_key_));
  if (!usage.is_dictionary()) return;
  if (usage_in_place(usage)) {
    removed_ = remove_found(usage.dictionary(), usage_entries_, plain::Rule::kUsage) || removed_;
    return;
  }
  // Perhaps a part of the document too: the layer gets a usage of its own, of the usage entries
  // that stay, each a copy.
  py::object own = dictionary_type_();
  bool gone = false;
  // If `usage_entries_` held just /CreatorInfo, a shared dictionary with /CreatorInfo, /Print and
  // /Type would give a copy with /Print: the first is reported and left out, the second copied,
  // and the third is no usage entry. The shared dictionary itself stays whole.
  usage.dictionary().for_each([&](Value key, Value value) {
    bool removed = false;
    for (const py::str& name : usage_entries_) removed = removed || key.equals(Value(name));
    if (removed) teller_.removed({plain::Rule::kUsage, *key.text()}, usage, Value(catalog_), value);
    gone = gone || removed;
    if (!removed && is_usage_entry(key)) own[key.handle()] = copy_direct(value.handle());
  });
  // With nothing to take out, the holder keeps the usage it shares and the copy is let go.
  if (!gone) return;
  holder.set(Value(name_type_(usage_key_)), own);
  removed_ = true;
}

void Stripper::strip_catalog(Dictionary catalog) {
  const py::str names_key("/Names");
  if (const Value name_dictionary = objects_.resolve(catalog.get(names_key)); neither_catalog_nor_info(name_dictionary)) {
    if (remove_found(name_dictionary.dictionary(), name_trees_, plain::Rule::kNameTree)) {
      removed_ = true;
      // A name dictionary emptied by the removal goes from the catalog as well; one that was empty
      // before stays, because nothing was taken from it.
      if (name_dictionary.dictionary().size() == 0) catalog.remove(names_key);
    }
  }
  if (const auto layers = objects_.dictionary(catalog.get("/OCProperties"))) {
    // The default configuration and the alternatives are treated alike. A missing /D gives an
    // empty value, which the dictionary test below passes over.
    std::vector<Value> configurations = {layers->get("/D")};
    if (const auto others = objects_.array(layers->get("/Configs"))) {
      for (Py_ssize_t i = 0; i < others->size(); ++i) configurations.push_back((*others)[i]);
    }
    for (const Value configuration : configurations) {
      if (const Value dictionary = objects_.resolve(configuration); neither_catalog_nor_info(dictionary)) {
        removed_ = remove_found(dictionary.dictionary(), layer_configuration_entries_,
                                plain::Rule::kLayerConfiguration) ||
                   removed_;
      }
    }
  }
  const auto threads = objects_.array(catalog.get("/Threads"));
  if (!threads) return;
  for (Py_ssize_t i = 0; i < threads->size(); ++i) {
    // Threads are collected here and stripped later by finish(); one that the walk has already met
    // is not added again.
    if (const Value thread = objects_.resolve((*threads)[i]); thread.is_dictionary()) threads_.add(thread);
  }
}

// Reports the entries of a thread's information that may not stay, then cuts the information down
// in place or gives the thread a smaller dictionary of its own.
void Stripper::strip_thread(Dictionary thread) {
  // Something that is not a thread, reached as one (a bead's /T naming a page), keeps its /I.
  if (objects_.has_role(thread.value()) && !objects_.holds(thread, "/Type", "/Thread")) return;
  const Value information = objects_.resolve(thread.get(information_key_));
  // The document information is the caller's, even where a thread names it as its own.
  if (!information.is_dictionary() || is_info(information)) return;
  // One place a thread, its entries told by their names: however many entries the information
  // holds, it is one thing found, and the labels told of it stay within the place's bounds.
  const plain::Place place{plain::Rule::kThreadInformation, information_key_.cast<std::string>()};
  bool found = false;
  information.dictionary().for_each([&](Value key, Value value) {
    bool kept = false;
    for (const py::str& name : thread_information_kept_) kept = kept || key.equals(Value(name));
    if (kept) return;
    if (!found) teller_.findings().found(place, teller_.holder(thread.value(), Value(catalog_)));
    found = true;
    std::string label = key.text().value_or("");
    // The label loses the slash of the name: /Title is told as Title.
    if (!label.empty() && label.front() == '/') label.erase(0, 1);
    teller_.strings(place, value, label);
  });
  // A thread's information entry may even lead to the catalog, which keep_only() would empty of
  // nearly everything, so that case takes the copy below.
  if (information.identity() != catalog_.ptr() && objects_.holds_only_information(information)) {
    removed_ = information.dictionary().keep_only(thread_information_kept_) || removed_;
    return;
  }
  // Perhaps a part of the document too: the thread gets information of its own, with what it
  // keeps.
  py::object own = dictionary_type_();
  information.dictionary().for_each([&](Value key, Value value) {
    for (const py::str& kept : thread_information_kept_) {
      if (key.equals(Value(kept))) own[key.handle()] = copy_direct(value.handle());
    }
  });
  thread.set(Value(name_type_(information_key_)), own);
  removed_ = true;
}

void Stripper::visit(Value value, long number) {
  if (number == info_ || !value.is_dictionary()) return;
  const Dictionary container = value.dictionary();
  // These entries go first, so the steps below see the dictionary without them and do not report
  // one again under another rule.
  removed_ = remove_found(container, entries_, plain::Rule::kEntry) || removed_;
  // The key goes only where it leads to a dictionary; with a string or a number in it, it stays.
  if (objects_.dictionary(container.get(dictionary_entry_))) {
    removed_ = remove_found(container, dictionary_entry_, plain::Rule::kPartInformation) || removed_;
  }
  // Has to come before strip_file_reference(), which can take the very /UF, /F and /EF entries
  // that the report of attachments reads.
  if (teller_.findings().with_values()) find_kept(container);
  strip_file_reference(container);
  // A thread, wherever it is reached: by its type, or as what a bead belongs to (/T) or a
  // thread action leads to (/D), where a thread need not say its type.
  if (objects_.holds(container, "/Type", "/Thread")) threads_.add(value);
  for (const auto& [kind, key, name] : {std::tuple{"/Type", "/T", "/Bead"}, std::tuple{"/S", "/D", "/Thread"}}) {
    if (!objects_.holds(container, kind, name)) continue;
    if (const Value thread = objects_.resolve(container.get(key)); thread.is_dictionary()) threads_.add(thread);
  }
  // The entry first: the type is read only of the few dictionaries that have one.
  const Value identifier = objects_.resolve(container.get(content_set_id_));
  if ((identifier.is_text() || identifier.is_bytes()) && page_or_xobject(container)) {
    removed_ = remove_found(container, content_set_id_, plain::Rule::kContentSet) || removed_;
  }
  if (container.get(usage_key_)) usage_holders_.add(value);
  if (container.get(xfa_key_)) xfa_holders_.add(value);
  if (objects_.types().is_stream(value)) {
    // The test is whether there is a result, not whether it names filters: a stream with
    // /DCTDecode as its one filter has nothing around the JPEG and still counts.
    if (const auto outer = filters_around(objects_, container, "/DCTDecode")) {
      rewrite_image(container, *outer, stripping_.rewrite_jpeg, stripping_.jpeg_tags, plain::Rule::kJpeg, "JPEG");
    } else if (const auto around = filters_around(objects_, container, "/JPXDecode")) {
      rewrite_image(container, *around, stripping_.rewrite_jpeg2000, stripping_.jpeg2000_tags, plain::Rule::kJpeg2000,
                    "JPEG 2000");
    }
  }
}

// Runs after the walk, which fills the sets used here. The catalog comes before the threads
// because strip_catalog() adds those of /Threads to the set that the last loop goes through.
void Stripper::finish() {
  if (!is_info(Value(catalog_))) strip_catalog(Value(catalog_).dictionary());
  for (const py::object& holder : usage_holders_.all()) strip_usage(Value(holder).dictionary());
  for (const py::object& holder : xfa_holders_.all()) {
    if (const Value form = objects_.resolve(Value(holder).dictionary().get(xfa_key_))) {
      removed_ = strip_xfa(objects_, form, stripping_, teller_) || removed_;
    }
  }
  for (const py::object& thread : threads_.all()) strip_thread(Value(thread).dictionary());
}

}  // namespace pdfbridge
