/*
 * Checks how proposals are recorded, sorted and spliced into a new text, how parser diagnostics
 * become formatter errors, and how a start tag item reads on one line. Most cases use a text
 * holding the two-byte "é", so that some spans fall inside a character and must fail with kind
 * Invariant and the span as given. Failures found between edits or against protected ranges are
 * kind Verification and carry no range.
 */
#include <gtest/gtest.h>

#include "formatter/source_edit.h"

namespace dravo::formatter {
namespace {

// The same message is expected for a span that splits a character and for one that runs past the
// end of the text.
constexpr const char* kOffBoundaries = "formatter source span is not on UTF-8 boundaries";

TEST(PushSourceEditTest, RecordsOnlyRealUnprotectedChanges) {
  const std::string text = "ab\xC3\xA9" "cd";  // "abécd": é is bytes 2..4
  const std::vector<ProtectedRange> ranges = {{4, 5, false}, {5, 6, true}};
  std::vector<SourceEdit> edits;
  ASSERT_TRUE(push_source_edit(text, ranges, edits, 0, 2, "ab").has_value());    // unchanged
  // Offset 3 lies inside "é", so the inline check fails and the call reaches
  // push_changed_source_edit, which reports the error.
  ASSERT_TRUE(push_source_edit(text, ranges, edits, 3, 3, "x").error().message == kOffBoundaries);
  // The bytes change, but the span lies inside the protected [4, 5), so nothing is recorded and
  // the call still succeeds.
  ASSERT_TRUE(push_source_edit(text, ranges, edits, 4, 5, "C").has_value());     // protected
  // An insertion at a range's start touches it: 4 <= 4 < 5.
  ASSERT_TRUE(push_source_edit(text, ranges, edits, 4, 4, "-").has_value());     // insertion at start
  // Position 5 is the closed end of [4, 5) and the start of [5, 6), so both ranges refuse it.
  ASSERT_TRUE(push_source_edit(text, ranges, edits, 5, 5, "-").has_value());     // end, not open
  // Position 6 is the end of the open-ended [5, 6) and also the end of the six-byte text, so the
  // insertion is kept.
  ASSERT_TRUE(push_source_edit(text, ranges, edits, 6, 6, "!").has_value());     // end, open: recorded
  ASSERT_TRUE(push_source_edit(text, ranges, edits, 0, 1, "A").has_value());
  // Only the two real, unprotected changes remain, still in recording order; nothing is sorted at
  // this stage.
  EXPECT_EQ(edits, (std::vector<SourceEdit>{{"!", 6, 6}, {"A", 0, 1}}));

  auto reversed = push_source_edit(text, ranges, edits, 2, 1, "");
  ASSERT_FALSE(reversed.has_value());
  EXPECT_EQ(reversed.error().kind, FormatErrorKind::Invariant);
  EXPECT_EQ(reversed.error().range, (ByteRange{2, 1}));
  auto past_end = push_source_edit(text, ranges, edits, 7, 7, "x");
  ASSERT_FALSE(past_end.has_value());
  EXPECT_EQ(past_end.error().message, kOffBoundaries);
}

TEST(ApplySourceEditsTest, SortsStablyAndSplices) {
  // Three proposals share start 3: the insertions "2" and "1", and the deletion of "d" at [3, 4).
  std::vector<SourceEdit> edits = {{"2", 3, 3}, {"X", 0, 1}, {"1", 3, 3}, {"!", 5, 5}, {"", 3, 4}};
  sort_source_edits(edits);
  // Ordering by (start, end) puts the insertions at 3 ahead of the deletion at [3, 4), and "2"
  // stays ahead of "1" because it was recorded first.
  EXPECT_EQ(edits, (std::vector<SourceEdit>{{"X", 0, 1}, {"2", 3, 3}, {"1", 3, 3}, {"", 3, 4}, {"!", 5, 5}}));
  auto out = apply_source_edits("abcdef", edits, {});
  ASSERT_TRUE(out.has_value());
  // Traced: "a" becomes "X"; "2" and "1" go in before "d", which is deleted; "!" goes in before
  // "f". That gives "Xbc21e!f".
  EXPECT_EQ(*out, "Xbc21e!f");
  auto unchanged = apply_source_edits("abc", {}, {});
  EXPECT_EQ(unchanged.value(), "abc");
  // An insertion at the text's own end is a valid span.
  EXPECT_EQ(apply_source_edits("abc", {{"!", 3, 3}}, {}).value(), "abc!");
}

TEST(ApplySourceEditsTest, Failures) {
  struct Row {
    std::vector<SourceEdit> edits;
    std::vector<ProtectedRange> ranges;
    FormatErrorKind kind;
    const char* message;
    std::optional<ByteRange> range;
  };
  const Row rows[] = {
      {{{"x", 0, 2}, {"y", 1, 3}}, {}, FormatErrorKind::Verification,
       "formatter produced overlapping source edits", std::nullopt},
      {{{"x", 1, 1}}, {{1, 2, false}}, FormatErrorKind::Verification,
       "formatter edit intersects a protected suppression range", std::nullopt},
      {{{"x", 2, 2}}, {{1, 2, false}}, FormatErrorKind::Verification,
       "formatter edit intersects a protected suppression range", std::nullopt},
      {{{"x", 4, 5}}, {}, FormatErrorKind::Invariant, kOffBoundaries, ByteRange{4, 5}},
      {{{"x", 9, 9}}, {}, FormatErrorKind::Invariant, kOffBoundaries, ByteRange{9, 9}},
  };
  // Five bytes: "a", "b" and "c" at 0 to 2, then "é" at [3, 5).
  const std::string text = "abc\xC3\xA9";  // é at 3..5
  for (const Row& row : rows) {
    auto out = apply_source_edits(text, row.edits, row.ranges);
    ASSERT_FALSE(out.has_value()) << row.message;
    EXPECT_EQ(out.error().kind, row.kind);
    EXPECT_EQ(out.error().message, row.message);
    EXPECT_EQ(out.error().range, row.range);
  }
  // An insertion at an open-ended range's end is fine.
  EXPECT_EQ(apply_source_edits("abc", {{"x", 2, 2}}, {{1, 2, true}}).value(), "abxc");
}

TEST(SyntaxErrorTest, CarriesTheDiagnosticAndItsRange) {
  // The third and fourth values are the byte range that the error takes over.
  syntax_tree::ParseDiagnostic located{"dravo.parse.syntax", "Parse error: bad", 3, 5, 1, 4, 1, 6};
  FormatError e = syntax_error_from_diagnostic(located);
  EXPECT_EQ(e.kind, FormatErrorKind::Syntax);
  EXPECT_EQ(e.message, "Parse error: bad");
  EXPECT_EQ(e.range, (ByteRange{3, 5}));
  ASSERT_TRUE(e.diagnostic.has_value());
  EXPECT_EQ(e.diagnostic->code, "dravo.parse.syntax");
  EXPECT_STREQ(format_error_code(e.kind), "dravo.format.syntax");

  // With no byte range the error carries no range, but it still holds the diagnostic.
  syntax_tree::ParseDiagnostic unlocated{"dravo.parse.value", "Parse error: no place", {}, {}, {}, {}, {}, {}};
  FormatError v = syntax_error_from_diagnostic(unlocated);
  EXPECT_FALSE(v.range.has_value());
  EXPECT_TRUE(v.diagnostic.has_value());
}

TEST(StartTagItemTextTest, ValuedAttributesLoseSpacesAroundTheirEqualsSign) {
  // Offsets: "href" is [3, 7), "=" is at 8, the quoted value is [10, 13), "hidden" is [14, 20) and
  // the comment is [21, 29).
  const std::string text = "<a href = \"x\" hidden <!--c-->>";
  const ValuedAttribute href{{3, 13}, {3, 7}, {10, 13}};
  EXPECT_EQ(start_tag_item_text(text, {}, href).value(), "href=\"x\"");
  // Protecting the "=" at [8, 9) keeps the separator's spaces, so the attribute reads as its bytes
  // [3, 13).
  EXPECT_EQ(start_tag_item_text(text, {{8, 9, false}}, href).value(), "href = \"x\"");
  EXPECT_EQ(start_tag_item_text(text, {}, BareAttribute{{14, 20}}).value(), "hidden");
  EXPECT_EQ(start_tag_item_text(text, {}, TagComment{{21, 29}}).value(), "<!--c-->");
  // The span runs past the text's end, and the error carries it unchanged.
  auto bad = start_tag_item_text(text, {}, BareAttribute{{14, 99}});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().range, (ByteRange{14, 99}));
}

}  // namespace
}  // namespace dravo::formatter
