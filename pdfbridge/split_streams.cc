#include "pdfbridge/split_streams.h"

#include <unordered_map>
#include <vector>

#include "pdfbridge/file_span.h"
#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/view.h"
#include "pdfbridge/walk.h"

namespace pdfbridge {

namespace {

// Maps each place of the writer's list that holds the very object an earlier place holds to
// that earlier place. pypdf 7.3.1 puts a stream in two places when it clones an array naming
// it as part of a stream it already duplicates (an indexed colour space's palette in an image
// that an array names), and that object's own reference names the later place.
std::unordered_map<long, long> aliases(const Objects& objects) {
  std::unordered_map<const void*, long> first;
  std::unordered_map<long, long> aliased;
  for (long number = 1; number <= objects.count(); ++number) {
    const Value object = objects.at(number);
    if (object.is_none()) continue;
    const auto [found, added] = first.emplace(object.identity(), number);
    if (!added) aliased[number] = found->second;
  }
  return aliased;
}

// The data of one or more of the writer's streams (a bytes object or a span of the file, held by
// the streams as long as they stay in the writer) and their numbers.
struct SharedData {
  Value data;
  std::vector<long> numbers;
};

// The writer's streams, by the object that holds each one's data; leaves out the places
// `aliased` maps to another.
std::unordered_map<const void*, SharedData> streams_by_data(const Objects& objects,
                                                          const std::unordered_map<long, long>& aliased) {
  std::unordered_map<const void*, SharedData> streams;
  for (long number = 1; number <= objects.count(); ++number) {
    const Value object = objects.at(number);
    if (!objects.types().is_stream(object) || aliased.count(number) != 0) continue;
    const Value data(pypdf_private::stored_data(object.handle()));
    if (!data.is_bytes() && !file_span::is_span(data.handle())) continue;
    SharedData& shared = streams[data.identity()];
    shared.data = data;
    shared.numbers.push_back(number);
  }
  return streams;
}

// For the streams `numbers` that share one bytes object of fewer than two bytes: maps each that
// equals an earlier one in every entry to that one.
void join_equal(const Objects& objects, const std::vector<long>& numbers, std::unordered_map<long, long>& replaced) {
  std::unordered_map<Py_hash_t, std::vector<long>> kept;
  for (long number : numbers) {
    const Value stream = objects.at(number);
    auto& same_hash = kept[stream.handle().attr("hash_bin")().cast<Py_hash_t>()];
    long equal = 0;
    for (long earlier : same_hash) {
      if (objects.at(earlier).equals(stream)) {
        equal = earlier;
        break;
      }
    }
    if (equal != 0) {
      replaced[number] = equal;
    } else {
      same_hash.push_back(number);
    }
  }
}

// Turns every reference among `container`'s values that names a key of `replaced` to the
// reference of the object it maps to (`references` holds them by number).
void turn_references(Value container, const Types& types, py::handle writer,
                     const std::unordered_map<long, long>& replaced,
                     const std::unordered_map<long, py::object>& references) {
  const auto turned = [&](Value value) -> py::handle {
    if (!types.is_reference(value)) return {};
    const auto found = replaced.find(Types::number(value));
    if (found == replaced.end()) return {};
    if (value.handle().attr("pdf").ptr() != writer.ptr()) return {};
    return references.at(found->second);
  };
  if (container.is_dictionary()) {
    const Dictionary dictionary = container.dictionary();
    // Only values change, never the keys: the iteration stays valid.
    dictionary.for_each([&](Value key, Value value) {
      if (const py::handle reference = turned(value)) dictionary.set(key, reference);
    });
  } else if (container.is_array()) {
    const Array array = container.array();
    for (Py_ssize_t i = 0; i < array.size(); ++i) {
      if (const py::handle reference = turned(array[i])) array.set(i, reference);
    }
  }
}

}  // namespace

size_t rejoin_split_streams(Writer& copy) {
  const py::handle writer = copy.object();
  const Objects objects(copy);
  // Surplus copy → the first copy of the same stream.
  std::unordered_map<long, long> replaced = aliases(objects);
  for (const auto& [identity, shared] : streams_by_data(objects, replaced)) {
    const std::vector<long>& numbers = shared.numbers;
    if (numbers.size() < 2) continue;
    if (py::len(shared.data.handle()) >= 2) {
      for (size_t i = 1; i < numbers.size(); ++i) replaced[numbers[i]] = numbers.front();
    } else {
      join_equal(objects, numbers, replaced);
    }
  }
  if (replaced.empty()) return 0;
  // A place that held an alias of a surplus copy turns to the copy that stays.
  for (auto& [surplus, kept] : replaced) {
    for (auto further = replaced.find(kept); further != replaced.end(); further = replaced.find(kept)) {
      kept = further->second;
    }
  }

  // The reference to each kept object is made from its place in the list, not taken from the
  // object: an object that pypdf put in two places names the later one, which goes. The object
  // is told the place it keeps.
  py::object indirect_object = py::module_::import("pypdf.generic").attr("IndirectObject");
  std::unordered_map<long, py::object> references;
  for (const auto& [surplus, kept] : replaced) {
    if (references.count(kept) == 0) {
      py::object reference = indirect_object(kept, 0, writer);
      objects.at(kept).handle().attr("indirect_reference") = reference;
      references[kept] = reference;
    }
  }
  for (const auto& [surplus, kept] : replaced) objects.drop(surplus);
  Walk walk;
  for (long number = 1; number <= objects.count(); ++number) {
    walk.run(
        objects.at(number),
        [&](Value container) { turn_references(container, objects.types(), writer, replaced, references); },
        [](Value) {});
  }
  return replaced.size();
}

}  // namespace pdfbridge
