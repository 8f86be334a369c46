#include "docinfo/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;

// Records the stages it is told of.
class Stages : public docinfo::Progress {
 public:
  void now(docinfo::Stage stage, HowFar) override { seen.push_back(stage); }
  std::vector<docinfo::Stage> seen;
};

struct EntriesCase {
  const char* name;
  bool has_info;
  const char* info;
  std::vector<std::string> entries;  // "key=value", as read
  friend void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.name; }
};

class ReadEntries : public testing::TestWithParam<EntriesCase> {};

TEST_P(ReadEntries, GivesEachEntryAsPypdfReadsIt) {
  ScratchDir dir;
  Pdf pdf;
  pdf.has_info = GetParam().has_info;
  pdf.info = GetParam().info;
  Stages stages;
  std::vector<std::string> entries;
  for (const docinfo::Entry& entry : docinfo::read_entries(py_path(dir.write("in.pdf", pdf.bytes())), stages)) {
    entries.push_back(entry.key.cast<std::string>() + "=" + entry.value.cast<std::string>());
  }
  EXPECT_EQ(entries, GetParam().entries);
  EXPECT_EQ(stages.seen, std::vector<docinfo::Stage>{docinfo::Stage::kReadingInformation});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadEntries,
    testing::Values(EntriesCase{"Entries", true, "/Author (Someone) /Title (T)", {"/Author=Someone", "/Title=T"}},
                    EntriesCase{"EmptyValue", true, "/Subject ()", {"/Subject="}},
                    EntriesCase{"EmptyDictionary", true, "", {}},
                    EntriesCase{"NoInfo", false, "", {}},
                    // The text as it stands: escaping is for whoever shows it.
                    EntriesCase{"ControlCharacters", true, "/Title <FEFF0061000A0062001B>", {"/Title=a\nb\x1b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadEntries, DirectoryFailsBeforeAnythingIsRead) {
  ScratchDir dir;
  Stages stages;
  EXPECT_THROW(docinfo::read_entries(py_path(dir.path()), stages), py::error_already_set);
  EXPECT_TRUE(stages.seen.empty());
}

}  // namespace
