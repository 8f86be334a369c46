/*
 * Turns findings into the English lines the user reads. One table of kinds drives both summaries:
 * merged() gathers the findings at the places covers() accepts for a kind, and a kind with a count
 * of zero is left out. The display words the holders through where() and the values through
 * values(), while the removal line gives only titles and counts. Labels, values and the unread
 * message pass through safe() before they join a line.
 */
#include "app/summary.h"

#include <pybind11/pybind11.h>

#include <utility>

#include "console/terminal_safe.h"

namespace app {

namespace py = pybind11;

namespace {

using plain::Rule;

// A place a kind covers: its rule, and its entry, or every entry of the rule when empty.
struct Covered {
  Rule rule;
  const char* entry;
};

// A kind of describing data, as the summary names it, and the places it covers.
struct Kind {
  const char* title;
  std::vector<Covered> places;
  // The place whose count is the kind's, where the others come with it (a certification's
  // data with its signature); none when every place counts.
  const char* counted = nullptr;
};

// The kinds, in the order of docs/describing-data.md. Every place the clearing removes is one
// kind's.
const std::vector<Kind>& kinds() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid. Several kinds share Rule::kEntry and differ only by entry: an empty entry there would
  // match the places of the others too and count them twice.
  static const std::vector<Kind> kinds = {
      {"File identifier", {{Rule::kFileIdentifier, ""}}},
      {"Earlier revisions", {{Rule::kEarlierRevision, ""}}},
      {"XMP packets", {{Rule::kEntry, "/Metadata"}}},
      {"Private application data", {{Rule::kEntry, "/PieceInfo"}, {Rule::kEntry, "/LastModified"}}},
      {"Web capture records",
       {{Rule::kEntry, "/SpiderInfo"}, {Rule::kNameTree, ""}, {Rule::kContentSet, ""}}},
      {"Article threads' information", {{Rule::kThreadInformation, ""}}},
      {"XFA form's description", {{Rule::kXfa, ""}}},
      {"Signatures", {{Rule::kSignature, ""}}, "signature"},
      {"Layers' creators", {{Rule::kUsage, ""}, {Rule::kLayerConfiguration, ""}}},
      {"Page thumbnails", {{Rule::kEntry, "/Thumb"}}},
      {"pdfTeX's figure files", {{Rule::kEntry, "/PTEX.FileName"}}},
      {"Merged parts' document information", {{Rule::kEntry, "/PTEX.InfoDict"}, {Rule::kPartInformation, ""}}},
      {"Images' metadata", {{Rule::kJpeg, ""}, {Rule::kJpeg2000, ""}}},
      {"File references' platform names", {{Rule::kFileName, ""}}},
      {"Embedded files' identifiers", {{Rule::kEmbeddedFile, ""}}},
  };
  return kinds;
}

bool covers(const Kind& kind, const plain::Place& place) {
  for (const Covered& covered : kind.places) {
    if (covered.rule == place.rule && (*covered.entry == '\0' || place.entry == covered.entry)) return true;
  }
  return false;
}

// Bytes that are not valid UTF-8 become replacement characters instead of raising, so a malformed
// name in the document does not cost the whole summary.
std::string safe(const std::string& text) {
  return py::str(console::terminal_safe(py::str(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                                                     "replace"))))
      .cast<std::string>();
}

// The plural is a bare "s", so `what` must be a word that takes it: 1 gives "1 image", 3 gives "3
// images".
std::string counted(size_t count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// What is found at the places of `kind`, merged: counts by holder, values by label.
struct Merged {
  size_t count = 0;
  std::vector<std::pair<std::string, size_t>> holders;
  std::vector<plain::Told> told;
};

Merged merged(const plain::Findings& findings, const Kind& kind) {
  Merged merged;
  for (const auto& [place, found] : findings.all()) {
    if (!covers(kind, place)) continue;
    merged.count += found.count;
    for (const auto& [holder, count] : found.holders) {
      // A linear search over a vector rather than a map keeps the holders in the order they were
      // first met, which is the order where() prints them.
      auto at = merged.holders.begin();
      while (at != merged.holders.end() && at->first != holder) ++at;
      if (at == merged.holders.end()) {
        merged.holders.emplace_back(holder, count);
      } else {
        at->second += count;
      }
    }
    for (const plain::Told& told : found.told) {
      auto at = merged.told.begin();
      while (at != merged.told.end() && at->label != told.label) ++at;
      // The first list under a label is copied as it stands; the limit below applies to values
      // joined to it later.
      if (at == merged.told.end()) {
        merged.told.push_back(told);
        continue;
      }
      at->more += told.more;
      for (const std::string& value : told.values) {
        bool known = false;
        for (const std::string& v : at->values) known = known || v == value;
        if (known) continue;
        // A new value beyond the limit is not stored, only counted in `more`, which values()
        // prints as "and 2 more".
        if (at->values.size() < plain::Findings::kMostValues) {
          at->values.push_back(value);
        } else {
          ++at->more;
        }
      }
    }
  }
  return merged;
}

// "the catalog, 3 pages, 1 image": where the kind stands.
std::string where(const Merged& merged) {
  std::string text;
  for (const auto& [holder, count] : merged.holders) {
    if (!text.empty()) text += ", ";
    // The catalog and the trailer are named without their count; other holders get a number.
    text += holder == "catalog" || holder == "trailer" ? "the " + holder : counted(count, holder);
  }
  return text;
}

std::string values(const Merged& merged) {
  std::string text;
  for (const plain::Told& told : merged.told) {
    // Labels are the document's own names too (a /PieceInfo's keys): as safe as the values.
    text += "; " + safe(told.label);
    for (size_t i = 0; i < told.values.size(); ++i) {
      // One label with two values kept and three left out reads: ; Label "a", "b" and 3 more.
      text += (i == 0 ? " \"" : ", \"") + safe(told.values[i]) + "\"";
    }
    if (told.more > 0) text += " and " + std::to_string(told.more) + " more";
  }
  return text;
}

}  // namespace

std::vector<std::string> display_summary(const plain::Findings& findings, const std::optional<std::string>& unread) {
  std::vector<std::string> lines;
  for (const Kind& kind : kinds()) {
    const Merged found = merged(findings, kind);
    if (found.count == 0) continue;
    lines.push_back(std::string("  ") + kind.title + ": " + where(found) + values(found));
  }
  // Tested before the kept and unread lines are added, so that those cannot pass for describing
  // data; only here is it known whether the heading is due.
  if (lines.empty()) {
    lines.emplace_back("Nothing but the document information describes the document.");
  } else {
    lines.insert(lines.begin(), "The document also holds what only describes it, which a clearing removes:");
  }
  // This rule is in no entry of kinds(), so a kind made on the spot collects it, and what the copy
  // keeps never shows up as removed.
  const Merged kept = merged(findings, Kind{"", {{Rule::kKept, ""}}});
  if (kept.count > 0) {
    lines.push_back("The copy keeps, as readers show them: " + where(kept) + values(kept));
  }
  if (unread) lines.push_back("Not read, so not told: " + safe(*unread));
  return lines;
}

std::string removal_summary(const plain::Findings& findings) {
  std::string text;
  for (const Kind& kind : kinds()) {
    const Merged found = merged(findings, kind);
    if (found.count == 0) continue;
    size_t count = found.count;
    for (const Covered& covered : kind.places) {
      // Where a kind names a counted place, that place's count replaces the sum: one signature
      // found with two further entries of its rule sums to 3 but is told as "Signatures (1)". With
      // none at that place, the sum stands.
      if (kind.counted != nullptr && findings.count({covered.rule, kind.counted}) > 0) {
        count = findings.count({covered.rule, kind.counted});
      }
    }
    text += (text.empty() ? "Removed from the copy: " : ", ") + std::string(kind.title) + " (" +
            std::to_string(count) + ")";
  }
  // Empty text stays empty, without the full stop, because clear() tests for it to decide whether
  // to write a note.
  return text.empty() ? text : text + ".";
}

// Reads the same place that the "Signatures" kind names as counted, so the note on a signed
// document and the removal line give the same number; the two strings must change together.
size_t signatures_found(const plain::Findings& findings) {
  return findings.count({Rule::kSignature, "signature"});
}

}  // namespace app
