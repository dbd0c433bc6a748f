#include "formatter/source_model.h"

#include <gtest/gtest.h>

#include "formatter/embedded_finish.h"
#include "formatter/output_columns.h"
#include "formatter/source_model_builder.h"
#include "formatter/span_checks.h"
#include "template/parser.h"

namespace dravo::formatter {
namespace {

TEST(CommentClass, FromTokenText) {
  EXPECT_EQ(comment_class("{"), CommentClass::Other);
  EXPECT_EQ(comment_class("<!-"), CommentClass::Other);
  EXPECT_EQ(comment_class("<!--x-->"), CommentClass::Markup);
  EXPECT_EQ(comment_class("{#x#}"), CommentClass::Template);
  EXPECT_EQ(comment_class("# c"), CommentClass::Other);
}

TEST(MergeProtectedRanges, TouchingOverlappingAndInside) {
  using R = ProtectedRange;
  EXPECT_EQ(merge_protected_ranges({R{2, 5, false}, R{5, 9, true}}),
            (std::vector<R>{R{2, 9, true}}));
  EXPECT_EQ(merge_protected_ranges({R{2, 9, true}, R{4, 9, false}}),
            (std::vector<R>{R{2, 9, false}}));
  EXPECT_EQ(merge_protected_ranges({R{2, 9, true}, R{3, 4, false}}),
            (std::vector<R>{R{2, 9, true}}));
  EXPECT_EQ(merge_protected_ranges({R{7, 9, false}, R{1, 2, false}}),
            (std::vector<R>{R{1, 2, false}, R{7, 9, false}}));
}

TEST(CollectProtectedBytes, RefusesSplitCharacters) {
  const std::string text = "a\xC3\xA9z";  // "aéz"
  auto bytes = collect_protected_bytes({{0, 3, false}}, text);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->at(0), "a\xC3\xA9");
  auto split = collect_protected_bytes({{0, 2, false}}, text);
  ASSERT_FALSE(split.has_value());
  EXPECT_EQ(split.error().message, "protected formatter range is not valid UTF-8 source");
  EXPECT_EQ(split.error().range, (ByteRange{0, 2}));
}

TEST(CommentInventory, SortedWithoutOtherComments) {
  SourceModel model;
  model.comments[{9, 12, CommentClass::Template}] = {{}, {}, "{#b#}", CommentClass::Template, 3};
  model.comments[{0, 3, CommentClass::Markup}] = {{}, {}, "<!--a-->", CommentClass::Markup, 1};
  model.comments[{4, 5, CommentClass::Other}] = {{}, {}, "# x", CommentClass::Other, 2};
  model.comments[{20, 25, CommentClass::Template}] = {{}, {}, "{#a#}", CommentClass::Template, 3};
  const std::vector<InventoryEntry> expected = {{CommentClass::Template, "{#a#}"},
                                                {CommentClass::Template, "{#b#}"},
                                                {CommentClass::Markup, "<!--a-->"}};
  EXPECT_EQ(collect_comment_inventory(model), expected);
}

TEST(BuildSourceModel, EmptyTemplate) {
  auto tree = template_parser::parse_template("", template_parser::TemplateLanguage::kAbsent, nullptr);
  ASSERT_TRUE(tree.has_value());
  auto model = build_source_model("", *tree);
  ASSERT_TRUE(model.has_value());
  EXPECT_TRUE(model->comments.empty() && model->sites.empty() && model->layout_positions.empty() &&
              model->replacements.empty() && model->protected_ranges.empty());
}

TEST(BuildSourceModel, EveryTemplateCommentIsAssociated) {
  const std::string text = "<div {# a #} x=\"1\">{# b #}<p>t</p>{# c #}</div {# d #}>";
  auto tree = template_parser::parse_template(text, template_parser::TemplateLanguage::kAbsent, nullptr);
  ASSERT_TRUE(tree.has_value());
  auto model = build_source_model(text, *tree);
  ASSERT_TRUE(model.has_value()) << model.error().message;
  std::vector<int> associations;
  for (const auto& [key, entry] : model->comments) associations.push_back(entry.association);
  // a leads the attribute, b leads p, c trails p, d is in the end tag.
  EXPECT_EQ(associations, (std::vector<int>{6, 3, 4, 9}));
}

syntax_tree::Template parsed(const std::string& text) {
  auto tree = template_parser::parse_template(text, template_parser::TemplateLanguage::kAbsent, nullptr);
  EXPECT_TRUE(tree.has_value());
  return std::move(*tree);
}

TEST(BuildSourceModel, TreesThatDisagreeWithTheirTextAreRefused) {
  const std::string text = "<p>ab</p>";
  syntax_tree::Template tree = parsed(text);
  auto& node = *tree.elements[0].node();
  auto& body = std::get<syntax_tree::Node::WithBody>(node.variant).body;
  std::get<syntax_tree::Text>(body.elements[0].variant).token.set_content("xy");
  auto model = build_source_model(text, tree);
  ASSERT_FALSE(model.has_value());
  EXPECT_EQ(model.error().kind, FormatErrorKind::Invariant);
  EXPECT_EQ(model.error().message, "text span does not match its source content");
  EXPECT_EQ(model.error().range, (ByteRange{3, 5}));
}

TEST(BuildSourceModel, UnclaimedTemplateCommentsAreCounted) {
  // Comments that lie inside a text element belong to no scope.
  const std::string text = "<p>{# a #} {# b #}</p>";
  syntax_tree::Template tree = parsed(text);
  auto& node = *tree.elements[0].node();
  auto& body = std::get<syntax_tree::Node::WithBody>(node.variant).body;
  body.elements = {syntax_tree::TemplateElement{syntax_tree::Text{{"{# a #} {# b #}", 3, 18, {1, 4}}}}};
  auto model = build_source_model(text, tree);
  ASSERT_FALSE(model.has_value());
  EXPECT_EQ(model.error().kind, FormatErrorKind::Verification);
  EXPECT_EQ(model.error().message, "formatter could not associate 2 template comment(s)");
  EXPECT_FALSE(model.error().range.has_value());
}

TEST(SpanChecks, LayoutColumn) {
  EXPECT_EQ(layout_column("abc", 0).value(), 0u);
  EXPECT_EQ(layout_column("x\r\n  y", 5).value(), 2u);
  EXPECT_EQ(layout_column("\xC3\xA9x", 2).value(), 1u);
  auto inside = layout_column("\xC3\xA9x", 1);
  ASSERT_FALSE(inside.has_value());
  EXPECT_EQ(inside.error().message, "layout position is not valid UTF-8 source");
  const std::string text = std::string(600, 'a') + "\n\xC3\xA9" + std::string(300, 'b');
  const TextIndex index(text);
  EXPECT_EQ(index.column(600).value(), 600u);
  EXPECT_EQ(index.column(603).value(), 1u);
  EXPECT_EQ(index.column(903).value(), 301u);
  EXPECT_EQ(index.line_end(3), 600u);
}

TEST(SpanChecks, TextIndexLineEndsWithMixedBreaks) {
  const TextIndex index(std::string_view("a\r\nbc\rd\n\ne\rf"));
  const size_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 5}, {6, 7}, {8, 8}, {9, 10}, {11, 12}, {12, 12}};
  for (const auto& c : cases) EXPECT_EQ(index.line_end(c[0]), c[1]) << c[0];
}

TEST(SpanChecks, TextIndexIndentation) {
  // Lines: "  \t<p>", "\f x", "", "abc  d"; the indentation counts up to
  // the position at most, and any line may be asked for again.
  const TextIndex index(std::string_view("  \t<p>\r\n\f x\n\nabc  d"));
  const size_t cases[][2] = {{0, 0}, {1, 1}, {5, 3}, {10, 2}, {12, 0}, {18, 0}, {4, 3}, {9, 1}};
  for (const auto& c : cases) EXPECT_EQ(index.indentation(c[0]), c[1]) << c[0];
}

// Columns and line indentation as the pass's output will read them.
TEST(OutputColumns, AnticipatesTheIndentationOfTheLine) {
  const std::string text = "<div>\n  <p>a <i x> b <i y> c {{ v }} <i z></p>";
  const TextIndex index(text);
  const std::vector<ProtectedRange> protect;
  OutputColumns output(index, protect);
  const auto at = [&](std::string_view piece) { return static_cast<uint32_t>(text.find(piece)); };
  const auto place = [&](std::string_view piece) {
    const uint32_t position = at(piece);
    return output.place(position, index.column(position).value());
  };
  output.expect_break(at("\n"), at("<p>"), 4);  // the paragraph moves to column 4
  auto first = place("<i x>");
  EXPECT_EQ(first.column, 9u);
  EXPECT_EQ(first.indentation, 4u);
  // The tag breaks, its ">" on a line of its own at the indentation.
  output.expect(at(" x>"), at("x>"), "\n      ");
  output.expect(at("> b"), at("> b"), "\n    ");
  auto second = place("<i y>");
  EXPECT_EQ(second.column, 8u);
  EXPECT_EQ(second.indentation, 4u);
  // An expression ending on a line of its own whose indentation is 2.
  output.expect(at("{{"), at(" <i z>"), "{{\n    v\n  }}");
  auto third = place("<i z>");
  EXPECT_EQ(third.column, 5u);
  EXPECT_EQ(third.indentation, 2u);
  // A position behind the reading is answered as the text stands.
  auto behind = place("<p>");
  EXPECT_EQ(behind.column, 2u);
  EXPECT_EQ(behind.indentation, 2u);
}

TEST(SpanChecks, SplitFragmentValue) {
  FragmentValue v = split_fragment_value("  <> <p/> </>  ");
  EXPECT_EQ(v.content, " <p/> ");
  EXPECT_EQ(v.offset, 4u);
  EXPECT_TRUE(v.is_fragment);
  v = split_fragment_value("<></>");
  EXPECT_EQ(v.content, "");
  EXPECT_EQ(v.offset, 2u);
  EXPECT_TRUE(v.is_fragment);
  v = split_fragment_value("<>x");
  EXPECT_FALSE(v.is_fragment);
  EXPECT_EQ(v.content, "<>x");
}

TEST(SpanChecks, StartTagItems) {
  const std::string text = "<a  x=\"1\"  y >";
  const std::vector<StartTagLayoutItem> items = {ValuedAttribute{{4, 9}, {4, 5}, {6, 9}},
                                                 BareAttribute{{11, 12}}};
  EXPECT_TRUE(validate_start_tag_items(text, {0, 14}, {1, 2}, {13, 14}, items).has_value());
  const std::vector<StartTagLayoutItem> overlapping = {BareAttribute{{4, 9}}, BareAttribute{{8, 12}}};
  auto bad = validate_start_tag_items(text, {0, 14}, {1, 2}, {13, 14}, overlapping);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "start tag items overlap or are out of order");
  syntax_tree::Token short_token{"<a", 0, 1, {1, 1}};
  auto mismatch = check_token_span(text, text, short_token, 0, "start tag");
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().message, "start tag span does not match its source content");
}

// A token is checked in the text it was parsed from and, shifted by the
// base, in the document: a nested text that is a piece of the document and
// one that is a copy of a piece (an attribute's fragment) agree on every
// case, including spans whose ends fall inside a character of the document.
TEST(SpanChecks, TokenSpansInPiecesAndCopiesOfTheDocument) {
  const std::string document = "\xc3\xa9" "ab" "\xc3\xa9" "c";  // "éabéc"
  struct Case {
    size_t base, nested_size;  // the nested text is document[base, base + nested_size)
    std::string content;
    size_t start, end;  // in the nested text
    bool matches;
  };
  const Case cases[] = {
      {0, 7, "ab", 2, 4, true},
      {0, 7, "\xc3\xa9", 0, 2, true},
      {0, 7, "\xa9" "a", 1, 3, false},    // starts inside a character
      {1, 6, "", 0, 0, false},            // the nested start is inside a character of the document
      {2, 3, "ab", 0, 2, true},
      {2, 3, "ab" "\xc3", 0, 3, false},   // ends inside a character
      {2, 4, "ab" "\xc3\xa9", 0, 4, true},
      {2, 3, "ab", 0, 3, false},          // the span is longer than the text
      {2, 3, "ab", 1, 0, false},          // reversed
      {2, 3, "ac", 0, 2, false},          // other bytes
      {4, 1, "", 1, 1, false},            // the nested end is inside a character of the document
  };
  for (const Case& c : cases) {
    const syntax_tree::Token token{c.content, c.start, c.end, {1, 1}};
    const std::string_view piece = std::string_view(document).substr(c.base, c.nested_size);
    const std::string copy(piece);
    const auto base = static_cast<uint32_t>(c.base);
    EXPECT_EQ(token_span_matches(document, piece, token, base), c.matches) << c.base << " " << c.start;
    EXPECT_EQ(token_span_matches(document, copy, token, base), c.matches) << c.base << " " << c.start;
    EXPECT_EQ(check_token_span(document, piece, token, base, "text").has_value(), c.matches);
  }
}

TEST(ReindentEmbeddedBody, FramesTheLines) {
  EXPECT_EQ(reindent_embedded_body("a();\n  b();\n", 6, "\n"), "\n      a();\n        b();\n    ");
  EXPECT_EQ(reindent_embedded_body("a();\n\nb();", 2, "\r\n"), "\r\n  a();\r\n  \r\n  b();\r\n");
  EXPECT_EQ(reindent_embedded_body(" \n\t\n", 4, "\n"), "");
}

}  // namespace
}  // namespace dravo::formatter
