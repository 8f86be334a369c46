#include "pdfbridge/stripping.h"

#include "pdfbridge/image_streams.h"
#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/xfa_form.h"

namespace pdfbridge {

Stripper::Stripper(const Writer& writer, const Stripping& stripping)
    : stripping_(stripping),
      objects_(writer),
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
                                   stripping.layer_configuration_entries.end()) {}

bool Stripper::page_or_xobject(Dictionary container) const {
  return container.holds("/Type", "/Page") ||
         (objects_.types().is_stream(container.value()) &&
          (container.holds("/Subtype", "/Form") || container.holds("/Subtype", "/Image")));
}

void Stripper::strip_file_reference(Dictionary container) {
  const bool embedded = container.has("/EF");
  if (!embedded && !container.holds("/Type", "/Filespec")) return;
  if (container.has("/UF") || container.has("/F")) {
    removed_ = container.remove(named_file_entries_) || removed_;
  }
  if (embedded) removed_ = container.remove(embedded_file_entries_) || removed_;
}

void Stripper::strip_catalog(Dictionary catalog) {
  const py::str names_key("/Names");
  if (const auto name_dictionary = objects_.dictionary(catalog.get(names_key))) {
    if (name_dictionary->remove(name_trees_)) {
      removed_ = true;
      if (name_dictionary->size() == 0) catalog.remove(names_key);
    }
  }
  if (const auto layers = objects_.dictionary(catalog.get("/OCProperties"))) {
    std::vector<Value> configurations = {layers->get("/D")};
    if (const auto others = objects_.array(layers->get("/Configs"))) {
      for (Py_ssize_t i = 0; i < others->size(); ++i) configurations.push_back((*others)[i]);
    }
    for (const Value configuration : configurations) {
      if (const auto dictionary = objects_.dictionary(configuration)) {
        removed_ = dictionary->remove(layer_configuration_entries_) || removed_;
      }
    }
  }
  const auto threads = objects_.array(catalog.get("/Threads"));
  if (!threads) return;
  for (Py_ssize_t i = 0; i < threads->size(); ++i) strip_thread(objects_.resolve((*threads)[i]));
}

void Stripper::strip_thread(Value thread) {
  if (!thread.is_dictionary()) return;
  const Value information = objects_.resolve(thread.dictionary().get("/I"));
  // The document information is the caller's, even where a thread names it as its own.
  if (info_ >= 1 && info_ <= objects_.count() && information.identity() == objects_.at(info_).identity()) return;
  if (information.is_dictionary()) {
    removed_ = information.dictionary().keep_only(thread_information_kept_) || removed_;
  }
}

void Stripper::visit(Value value, long number) {
  if (number == info_ || !value.is_dictionary()) return;
  const Dictionary container = value.dictionary();
  removed_ = container.remove(entries_) || removed_;
  if (objects_.dictionary(container.get(dictionary_entry_))) {
    removed_ = container.remove(dictionary_entry_) || removed_;
  }
  if (value.identity() == catalog_.ptr()) strip_catalog(container);
  strip_file_reference(container);
  // A thread, wherever it is reached: by its type, or as what a bead belongs to (/T) or a
  // thread action leads to (/D), where a thread need not say its type.
  if (container.holds("/Type", "/Thread")) strip_thread(value);
  if (container.holds("/Type", "/Bead")) strip_thread(objects_.resolve(container.get("/T")));
  if (container.holds("/S", "/Thread")) strip_thread(objects_.resolve(container.get("/D")));
  // The entry first: the type is read only of the few dictionaries that have one.
  const Value identifier = container.get(content_set_id_);
  if ((identifier.is_text() || identifier.is_bytes()) && page_or_xobject(container)) {
    removed_ = container.remove(content_set_id_) || removed_;
  }
  if (const auto usage_dictionary = objects_.dictionary(container.get(usage_key_))) {
    removed_ = usage_dictionary->remove(usage_entries_) || removed_;
  }
  if (const Value form = objects_.resolve(container.get(xfa_key_))) {
    removed_ = strip_xfa(objects_, form, stripping_) || removed_;
  }
  if (objects_.types().is_stream(value)) {
    if (const auto outer = filters_around(objects_, container, "/DCTDecode")) {
      rewrite_stream(container, *outer, stripping_.rewrite_jpeg);
    } else if (const auto around = filters_around(objects_, container, "/JPXDecode")) {
      rewrite_stream(container, *around, stripping_.rewrite_jpeg2000);
    }
  }
}

}  // namespace pdfbridge
