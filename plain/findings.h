// What the clearing's passes found to remove: each place of describing data, how often and in
// what kind of object it stood, and the values it told, kept within bounds whatever the document.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace plain {

// The rule that removes a place, as the stripping names its rules.
enum class Rule {
  kEntry,               // a describing entry, wherever it stands (/Metadata, /PieceInfo ...)
  kPartInformation,     // a part's own document information
  kFileName,            // a file reference's platform name
  kEmbeddedFile,        // an embedded file's entry (its identifier)
  kUsage,               // a layer's usage entry
  kNameTree,            // a name tree of the catalog's name dictionary
  kContentSet,          // a page's or XObject's content set identifier
  kThreadInformation,   // an article thread's information
  kLayerConfiguration,  // a layer configuration's entry
  kXfa,                 // the XFA form's describing packet or its generator
  kJpeg,                // a JPEG image's describing segments
  kJpeg2000,            // a JPEG 2000 image's describing boxes and comments
  kSignature,           // a signature, or the catalog's certification or validation data
  kEarlierRevision,     // a revision before the newest
  kFileIdentifier,      // the trailer's file identifier
  kKept,                // what the copy keeps that names a person or a file
};

// A place: a rule and the entry (or packet, or image kind) it removes there.
struct Place {
  Rule rule;
  std::string entry;
  bool operator<(const Place& other) const {
    return rule != other.rule ? rule < other.rule : entry < other.entry;
  }
};

// The values a place told under one label: the first few, distinct, and how many more.
struct Told {
  std::string label;
  std::vector<std::string> values;
  size_t more = 0;
};

// What was found at one place.
struct Found {
  // How many times it was found, and in which kinds of object ("catalog", "page", "image" ...),
  // in the order first met.
  size_t count = 0;
  std::vector<std::pair<std::string, size_t>> holders;
  // Its values, by label in the order first met.
  std::vector<Told> told;
};

// What the passes found, place by place. Values are kept only when asked for (`with_values`),
// each cut at kValueWidth characters with a sign that it was cut, kMostValues distinct ones per
// label; further distinct values are only counted, up to kMostCounted, and labels beyond
// kMostLabels per place are dropped: a document cannot make it grow without bound.
class Findings {
 public:
  static constexpr size_t kValueWidth = 120;
  static constexpr size_t kMostValues = 8;
  static constexpr size_t kMostLabels = 32;
  static constexpr size_t kMostCounted = 100000;
  // What a cut value ends with.
  static constexpr std::string_view kCut = "…";

  explicit Findings(bool with_values) : with_values_(with_values) {}

  // Whether values are kept; when not, a pass need not read them.
  bool with_values() const { return with_values_; }

  // `place` was found once more, in an object of kind `holder`.
  void found(const Place& place, std::string_view holder);
  // `place` told `value` under `label`; nothing when values are not kept. An empty value is
  // no value.
  void tell(const Place& place, std::string_view label, std::string_view value);

  // How many times `place` was found.
  size_t count(const Place& place) const {
    const auto found = found_.find(place);
    return found == found_.end() ? 0 : found->second.count;
  }
  bool empty() const { return found_.empty(); }
  const std::map<Place, Found>& all() const { return found_; }

 private:
  bool with_values_;
  std::map<Place, Found> found_;
  // The further values of each place and label, by hash only.
  std::map<std::pair<Place, std::string>, std::unordered_set<size_t>> further_;
};

// Returns `text` cut to its first `width` characters (UTF-8 code points; bytes that are not
// UTF-8 count one each) followed by `cut`, or whole when it is no longer.
std::string cut_text(std::string_view text, size_t width, std::string_view cut);

}  // namespace plain
