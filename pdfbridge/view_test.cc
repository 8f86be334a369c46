#include "pdfbridge/view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pdfbridge/document.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using pdfbridge::Value;
using testing_support::Pdf;

class View : public testing_support::PdfFileTest {};

// A pypdf dictionary object parsed from `text`, as a document holds it.
py::object parsed(const std::string& text) {
  py::module_ generic = py::module_::import("pypdf.generic");
  py::object stream = py::module_::import("io").attr("BytesIO")(py::bytes(text));
  return generic.attr("read_object")(stream, py::none());
}

TEST_F(View, ResolvesReferencesAgainstTheWritersObjectsAndNothingForAReferenceToNothing) {
  Pdf pdf;
  pdf.catalog_extra = "/Held 4 0 R /Direct << /Kind /Inner >>";
  pdf.objects = {"<< /Kind /Outer >>"};
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  const pdfbridge::Objects objects(writer);
  const pdfbridge::Dictionary catalog = Value(writer.object().attr("root_object")).dictionary();

  const auto held = objects.dictionary(catalog.get("/Held"));
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->holds("/Kind", "/Outer"));
  EXPECT_EQ(held->value().identity(), objects.resolve(catalog.get("/Held")).identity());
  // One past the last object, and none at all.
  py::object reference = py::module_::import("pypdf.generic").attr("IndirectObject");
  for (const long number : {objects.count() + 1, 0L}) {
    const py::object nothing = reference(number, 0, writer.object());
    EXPECT_FALSE(objects.resolve(Value(nothing)));
    EXPECT_FALSE(objects.dictionary(Value(nothing)));
  }
  EXPECT_FALSE(objects.resolve(catalog.get("/Missing")));
  EXPECT_TRUE(objects.dictionary(catalog.get("/Direct"))->holds("/Kind", "/Inner"));
  EXPECT_FALSE(objects.array(catalog.get("/Direct")));
  pdfbridge::close(writer);
}

TEST_F(View, TellsNamesFromTextStringsAndReadsEither) {
  const pdfbridge::Types types;
  const py::object held = parsed("<< /Name /A#00B /Text (A) /Number 3 >>");
  const pdfbridge::Dictionary dictionary(Value{held});
  const Value name = dictionary.get("/Name");
  const Value text = dictionary.get("/Text");
  EXPECT_TRUE(types.is_name(name));
  EXPECT_FALSE(types.is_name(text));
  EXPECT_TRUE(name.holds_nul());
  EXPECT_FALSE(text.holds_nul());
  EXPECT_EQ(text.text(), std::optional<std::string>("A"));
  const py::object bytes = py::module_::import("pypdf.generic").attr("ByteStringObject")(py::bytes("\xFF\0", 2));
  EXPECT_EQ(Value(bytes).text(), std::optional<std::string>(std::string("\xFF\0", 2)));
  EXPECT_EQ(dictionary.get("/Number").text(), std::nullopt);
  EXPECT_TRUE(dictionary.holds("/Text", "A"));
  EXPECT_FALSE(dictionary.holds("/Number", "3"));
}

TEST_F(View, RemovesEntriesSayingWhetherOneWasThere) {
  const py::object held = parsed("<< /A 1 /B 2 /C 3 /D 4 >>");
  const pdfbridge::Dictionary dictionary(Value{held});
  EXPECT_TRUE(dictionary.remove(py::str("/A")));
  EXPECT_FALSE(dictionary.remove(py::str("/A")));
  EXPECT_FALSE(dictionary.remove({py::str("/X"), py::str("/Y")}));
  EXPECT_TRUE(dictionary.keep_only({py::str("/B")}));
  EXPECT_EQ(dictionary.size(), 1);
  EXPECT_FALSE(dictionary.keep_only({py::str("/B")}));
}

TEST_F(View, ChangesValuesWhileWalkingEntries) {
  const py::object held = parsed("<< /A 1 /B 2 >>");
  const pdfbridge::Dictionary dictionary(Value{held});
  py::object zero = py::module_::import("pypdf.generic").attr("NumberObject")(0);
  dictionary.for_each([&](Value key, Value) { dictionary.set(key, zero); });
  EXPECT_EQ(py::repr(dictionary.value().handle()).cast<std::string>(), "{'/A': 0, '/B': 0}");

  const py::object items = parsed("[1 2 3 4]");
  const pdfbridge::Array array = Value(items).array();
  array.set(0, zero);
  array.erase(1, 3);
  EXPECT_EQ(py::repr(array[0].handle()).cast<std::string>() + py::repr(array[1].handle()).cast<std::string>(), "04");
  EXPECT_EQ(array.size(), 2);
}

TEST_F(View, RaisesAtOnceForTheWrongKindOfValue) {
  const py::object held = parsed("3");
  const Value number(held);
  for (const auto& as : {+[](Value value) { value.dictionary(); }, +[](Value value) { value.array(); }}) {
    try {
      as(number);
      ADD_FAILURE() << "no error raised";
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(PyExc_TypeError));
    }
  }
}

}  // namespace
