#include "app/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plain::Findings;
using plain::Rule;

TEST(DisplaySummary, SaysWhenNothingElseDescribesTheDocument) {
  const Findings findings(true);
  EXPECT_EQ(app::display_summary(findings, std::nullopt),
            std::vector<std::string>{"Nothing but the document information describes the document."});
  EXPECT_EQ(app::display_summary(findings, "PdfReadError: damaged"),
            (std::vector<std::string>{"Nothing but the document information describes the document.",
                                      "Not read, so not told: PdfReadError: damaged"}));
  EXPECT_EQ(app::removal_summary(findings), "");
}

// One line a kind, in the inventory's order whatever the order found, with where it stands and
// its values, quoted, terminal-safe, "and N more" past the first few; what the copy keeps last.
TEST(DisplaySummary, WritesOneLineAKindInTheInventorysOrder) {
  Findings findings(true);
  const plain::Place image{Rule::kJpeg, "JPEG"};
  findings.found(image, "image");
  findings.tell(image, "make", "Canon\x1b[2J");
  findings.tell(image, "model\x1b]0;x\a", "EOS");
  const plain::Place xmp{Rule::kEntry, "/Metadata"};
  findings.found(xmp, "catalog");
  findings.found(xmp, "page");
  findings.found(xmp, "page");
  for (size_t i = 0; i < Findings::kMostValues + 2; ++i) findings.tell(xmp, "creator", "c" + std::to_string(i));
  const plain::Place comments{Rule::kKept, "comments"};
  findings.found(comments, "comment");
  findings.tell(comments, "authors", "Ann");
  const plain::Place identifier{Rule::kFileIdentifier, "/ID"};
  findings.found(identifier, "trailer");
  findings.tell(identifier, "halves", "0102");

  EXPECT_EQ(app::display_summary(findings, std::nullopt),
            (std::vector<std::string>{
                "The document also holds what only describes it, which a clearing removes:",
                "  File identifier: the trailer; halves \"0102\"",
                std::string("  XMP packets: the catalog, 2 pages; creator \"c0\", \"c1\", \"c2\", \"c3\", \"c4\", ") +
                    "\"c5\", \"c6\", \"c7\" and 2 more",
                "  Images' metadata: 1 image; make \"Canon\\x1b[2J\"; model\\x1b]0;x\\x07 \"EOS\"",
                "The copy keeps, as readers show them: 1 comment; authors \"Ann\"",
            }));
}

// The clearing's line counts each kind, the places of one kind together, and leaves out what the
// copy keeps.
TEST(RemovalSummary, CountsEachKindRemoved) {
  Findings findings(false);
  findings.found({Rule::kSignature, "signature"}, "signature");
  findings.found({Rule::kSignature, "signature"}, "signature");
  findings.found({Rule::kSignature, "/DSS"}, "catalog");
  findings.found({Rule::kEntry, "/PieceInfo"}, "page");
  findings.found({Rule::kEarlierRevision, ""}, "revision");
  findings.found({Rule::kKept, "comments"}, "comment");
  EXPECT_EQ(app::removal_summary(findings),
            "Removed from the copy: Earlier revisions (1), Private application data (1), Signatures (2).");
  // Validation data without a signature is counted as what there is.
  Findings data_alone(false);
  data_alone.found({Rule::kSignature, "/DSS"}, "catalog");
  EXPECT_EQ(app::removal_summary(data_alone), "Removed from the copy: Signatures (1).");
  EXPECT_EQ(app::signatures_found(findings), 2U);
}

}  // namespace
