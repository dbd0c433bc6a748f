/*
 * Unit tests for the source-scan helpers, built from hand-made tokens whose start and end are byte
 * offsets. Each test pins exact strings, ranges or error messages, so a change in newline choice,
 * indentation, body classification or protected ranges shows up as a mismatch. The end-tag tests
 * share one 29-byte end tag, and each comment is passed in with its own position, which the code
 * under test trusts over the tag's text.
 */
#include <gtest/gtest.h>

#include "formatter/source_scan.h"
#include "syntax_tree/test_text.h"

namespace dravo::formatter {
namespace {

using syntax_tree::Comment;
using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::HtmlEndTag;
using syntax_tree::Token;

// The span runs from `start` for the content's byte length, so "{# a #}" built at 6 covers 6..13.
Token token(std::string content, size_t start) {
  const size_t end = start + content.size();
  return Token{syntax_tree::test_text(content), start, end, {1, start + 1}};
}

// Only the first break decides: "a\nb\r\n" gives "\n" and "a\r\nb\n" gives "\r\n".
TEST(NewlineTest, TheFirstLineBreakDecides) {
  EXPECT_EQ(document_newline("abc"), "\n");
  EXPECT_EQ(document_newline("a\nb\r\n"), "\n");
  EXPECT_EQ(document_newline("a\r\nb\n"), "\r\n");
  EXPECT_EQ(document_newline("a\rb\r\n"), "\r");
  EXPECT_EQ(document_newline("a\r"), "\r");
  EXPECT_EQ(normalize_newlines("a\r\nb\rc\n"), "a\nb\nc\n");
  EXPECT_TRUE(has_line_break("a\rb"));
  EXPECT_FALSE(has_line_break("a b"));
}

TEST(ExpressionSuffixWidthTest, CountsCharactersToTheEndOfTheLine) {
  // Position 7 gives 4 characters up to the CR although that stretch spans 6 bytes; position 9 is
  // not a character boundary and fails with the empty range 9..9.
  const std::string text = "{{ x }} \xC3\xA9t\xC3\xA9\r\nnext";
  EXPECT_EQ(expression_suffix_width(text, 7).value(), 4u);
  EXPECT_EQ(expression_suffix_width(text, text.size()).value(), 0u);
  auto inside = expression_suffix_width(text, 9);
  ASSERT_FALSE(inside.has_value());
  EXPECT_EQ(inside.error().message, "expression suffix is not valid UTF-8 source");
  EXPECT_EQ(inside.error().range, (ByteRange{9, 9}));
  EXPECT_EQ(inside.error().kind, FormatErrorKind::Invariant);
}

TEST(RenderTemplateExpressionTest, OneLineOrBlock) {
  EXPECT_EQ(render_template_expression(" a + b ", 4, "\n", false), "{{ a + b }}");
  EXPECT_EQ(render_template_expression("a + b", 2, "\r\n", true), "{{\r\n    a + b\r\n  }}");
  // With indent 0 the block lines take 2 spaces on top of their own, the blank third line becomes
  // two spaces, and ")" sits at 2 above the unindented "}}".
  EXPECT_EQ(render_template_expression("(\n  a\n\n  + b\n)", 0, "\n", false),
            "{{\n  (\n    a\n  \n    + b\n  )\n}}");
}

TEST(RenderTemplateExpressionTest, LinesInsideStringLiteralsKeepTheirColumns) {
  // Indenting "  b" would change the string; the pass loop would then never
  // reach a fixed point.
  EXPECT_EQ(render_template_expression("'''a\n  b'''", 2, "\n", true), "{{\n    '''a\n  b'''\n  }}");
  // The backslash continues the string onto "y',", so that line stays at column 0 while the others
  // gain 2 spaces and every break becomes "\r\n".
  EXPECT_EQ(render_template_expression("f(\n  'x\\\ny',\n  z,\n)", 0, "\r\n", false),
            "{{\r\n  f(\r\n    'x\\\r\ny',\r\n    z,\r\n  )\r\n}}");
  // The line "{" begins inside the f-string's literal middle and stays unpadded, while "b" and
  // "}'''" begin inside the replacement field, which is no literal token, and gain 4 spaces; the
  // first line is left alone because pad_first_line is false.
  EXPECT_EQ(indent_python_lines("f'''{a}\n{\nb\n}'''", 4, "\n", false), "f'''{a}\n{\n    b\n    }'''");
  // Text that does not tokenize is indented throughout.
  EXPECT_EQ(indent_python_lines("'''a\nb", 2, "\n", false), "'''a\n  b");
}

// Key and value tokens all start at 0; classification reads only their content and the kind.
HtmlAttr attr(std::string key, std::optional<std::string> value, HtmlAttrKind kind = HtmlAttrKind::Static) {
  HtmlAttr a;
  a.key = token(key, 0);
  if (value) a.inner_value = token(*value, 0);
  a.kind = kind;
  return a;
}

TEST(ClassifyEmbeddedRegionTest, TagAndTypeDecide) {
  struct Row {
    const char* tag;
    syntax_tree::List<HtmlAttr> attrs;
    std::optional<EmbeddedLanguage> language;  // none: not an embedded body
  };
  // Rows cover case-insensitive tags and keys, surrounding whitespace, empty and missing values,
  // parameters, a duplicate `type` and a non-static `type`.
  const Row rows[] = {
      {"div", {}, std::nullopt},
      {"SCRIPT", {}, EmbeddedLanguage::JavaScript},
      {"script", {attr("type", "text/javascript")}, EmbeddedLanguage::JavaScript},
      {"script", {attr("TYPE", "  MODULE\n")}, EmbeddedLanguage::JavaScript},
      {"script", {attr("type", "")}, EmbeddedLanguage::JavaScript},
      {"script", {attr("type", std::nullopt)}, EmbeddedLanguage::JavaScript},
      {"script", {attr("type", "application/json")}, EmbeddedLanguage::Unsupported},
      {"script", {attr("type", "text/javascript; charset=utf-8")}, EmbeddedLanguage::Unsupported},
      {"script", {attr("type", "module"), attr("type", "module")}, EmbeddedLanguage::Unsupported},
      {"script", {attr("type", "module", HtmlAttrKind::Expression)}, EmbeddedLanguage::Unsupported},
      {"style", {}, EmbeddedLanguage::Css},
      {"Style", {attr("type", "TEXT/CSS")}, EmbeddedLanguage::Css},
      {"style", {attr("type", "text/scss")}, EmbeddedLanguage::Unsupported},
  };
  for (const Row& row : rows) {
    auto result = classify_embedded_region(row.tag, row.attrs);
    ASSERT_EQ(result.has_value(), row.language.has_value()) << row.tag;
    if (!result) continue;
    EXPECT_EQ(result->language, *row.language) << row.tag;
    // The kind follows the tag alone, even when the language is Unsupported.
    EXPECT_EQ(result->kind, ascii_iequals(row.tag, "style") ? EmbeddedRegionKind::StyleBody
                                                            : EmbeddedRegionKind::ScriptBody);
  }
  EXPECT_STREQ(embedded_region_kind_text(EmbeddedRegionKind::StyleBody), "style-body");
  EXPECT_EQ(embedded_language_text(EmbeddedLanguage::Unsupported), nullptr);
}

Comment comment(std::string inner, size_t start) {
  // The value token starts two bytes after the comment token, past the opening "{#".
  return Comment{token("{#" + inner + "#}", start), token(inner, start + 2)};
}

// "</div {# a #} {# fmt: on #} >": name 2..5, comments at 6 and 14.
HtmlEndTag end_tag(syntax_tree::List<Comment> comments) {
  HtmlEndTag tag;
  tag.token = token("</div {# a #} {# fmt: on #} >", 0);
  tag.name = token("div", 2);
  tag.comments = std::move(comments);
  return tag;
}

TEST(ScanEndTagCommentsTest, ProtectsADisabledEndTag) {
  std::vector<ProtectedRange> ranges;
  // Enabled: nothing to protect.
  ASSERT_TRUE(scan_end_tag_comments(end_tag({comment(" a ", 6)}), 100, true, ranges).has_value());
  EXPECT_TRUE(ranges.empty());
  // Disabled until "fmt: on": the gaps and the plain comment are protected.
  ASSERT_TRUE(scan_end_tag_comments(end_tag({comment(" fmt: on ", 14), comment(" a ", 6)}), 100, false, ranges)
                  .has_value());
  // After sorting, " a " at 6..13 comes first: the gaps 5..6 and 13..14 and the comment itself are
  // protected, shifted by 100, and "fmt: on" then re-enables, so nothing follows; the vector held
  // nothing from the enabled call.
  EXPECT_EQ(ranges, (std::vector<ProtectedRange>{{105, 106, false}, {106, 113, false}, {113, 114, false}}));
  // Disabled throughout: up to the byte before ">".
  ranges.clear();
  // With no comments the cursor stays at the name end 5 and the range stops at 28, leaving out the
  // ">" at byte 28.
  ASSERT_TRUE(scan_end_tag_comments(end_tag({}), 0, false, ranges).has_value());
  EXPECT_EQ(ranges, (std::vector<ProtectedRange>{{5, 28, false}}));
}

TEST(ScanEndTagCommentsTest, MisplacedDirectives) {
  std::vector<ProtectedRange> ranges;
  // The skip error is the same in both states; its range is the comment token 6..21 shifted by 10.
  for (bool enabled : {true, false}) {
    auto skip = scan_end_tag_comments(end_tag({comment(" fmt: skip ", 6)}), 10, enabled, ranges);
    ASSERT_FALSE(skip.has_value());
    EXPECT_EQ(skip.error().kind, FormatErrorKind::Suppression);
    EXPECT_EQ(skip.error().message, "'fmt: skip' inside an end tag has no formatting target");
    EXPECT_EQ(skip.error().range, (ByteRange{16, 31}));
  }
  // A "fmt: on" while enabled and a "fmt: off" while disabled both fail with the messages of the
  // suppression directive handling.
  auto on = scan_end_tag_comments(end_tag({comment("fmt: on", 6)}), 0, true, ranges);
  ASSERT_FALSE(on.has_value());
  EXPECT_EQ(on.error().message, "'fmt: on' has no matching or inherited 'fmt: off' in this formatter scope");
  auto off = scan_end_tag_comments(end_tag({comment("fmt: off", 6)}), 0, false, ranges);
  ASSERT_FALSE(off.has_value());
  EXPECT_EQ(off.error().message, "nested 'fmt: off' directives are not allowed in an inherited disabled scope");
}

TEST(RegisterEndTagCommentsTest, PassesShiftedSpansAndStopsAtTheFirstFailure) {
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  // The callback records each shifted comment start and the owner end; the name start must be 2 +
  // 10.
  auto associate = [&](const Comment& c, uint32_t offset, Span owner, Span name)
      -> std::expected<void, FormatError> {
    seen.push_back({static_cast<uint32_t>(c.token.start_index() + offset), owner.end});
    EXPECT_EQ(name.start, 12u);
    // Failing on the second call shows the loop stops there: the comment at 20 is never seen.
    if (seen.size() == 2) return std::unexpected(FormatError::make(FormatErrorKind::Verification, "no"));
    return {};
  };
  auto result = register_end_tag_comments(end_tag({comment("a", 6), comment("b", 14), comment("c", 20)}), 10,
                                          associate);
  ASSERT_FALSE(result.has_value());
  // The owner end is the tag's 29 bytes plus the offset 10.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{16, 39}, {24, 39}}));
}

TEST(ControlTagKindTest, ExactNames) {
  EXPECT_EQ(control_tag_kind("d-if"), ControlTagKind::If);
  EXPECT_EQ(control_tag_kind("d-elif"), ControlTagKind::Elif);
  EXPECT_EQ(control_tag_kind("d-else"), ControlTagKind::Else);
  EXPECT_EQ(control_tag_kind("d-for"), ControlTagKind::For);
  EXPECT_EQ(control_tag_kind("d-empty"), ControlTagKind::Empty);
  EXPECT_EQ(control_tag_kind("D-IF"), ControlTagKind::Other);
  EXPECT_EQ(control_tag_kind("div"), ControlTagKind::Other);
}

// verbatim_body_error keeps the given range; nested_template_error has none.
TEST(FailureConstructorsTest, KindsMessagesRanges) {
  FormatError v = verbatim_body_error(3, 9);
  EXPECT_EQ(v.kind, FormatErrorKind::Invariant);
  EXPECT_EQ(v.message, "verbatim body is not valid UTF-8 source");
  EXPECT_EQ(v.range, (ByteRange{3, 9}));
  FormatError n = nested_template_error("Parse error: bad");
  EXPECT_EQ(n.kind, FormatErrorKind::Verification);
  EXPECT_EQ(n.message, "nested template parsed in the outer document but not in the formatter: Parse error: bad");
  EXPECT_FALSE(n.range.has_value());
}

}  // namespace
}  // namespace dravo::formatter
