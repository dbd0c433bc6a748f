/*
 * Tests check the quoting rules of escape.h and the exact call-form text of every record type.
 * Each value is built from small tokens with chosen positions, so the expected strings can be
 * compared whole or by prefix, suffix and substring. The nested Node and Template cases also check
 * where the record form and the call form differ, such as which fields each includes.
 */
#include "syntax_tree/text_form.h"

#include <gtest/gtest.h>

#include "syntax_tree/escape.h"
#include "syntax_tree/test_text.h"

namespace dravo::syntax_tree {
namespace {

// Takes the arguments in the order start index, end index, line and column; the last two become
// the token's line_col pair.
Token tok(std::string content, std::size_t start, std::size_t end, std::size_t line,
          std::size_t col) {
  return Token{test_text(content), start, end, {line, col}};
}

std::string text_form_of(std::string_view text) {
  std::string out;
  append_quoted_text(out, text);
  return out;
}

std::string char_form_of(char32_t c) {
  std::string out;
  append_quoted_char(out, c);
  return out;
}

TEST(Escape, Texts) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain ascii ~", R"("plain ascii ~")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\t\n\r\\", R"("\t\n\r\\")"},
      {"say \"hi\" it's", R"("say \"hi\" it's")"},
      {"\x1b\x7f", R"("\u{1b}\u{7f}")"},
      {"\u00a0\u00ad\u200b\u2028\ufeff\ue000", R"("\u{a0}\u{ad}\u{200b}\u{2028}\u{feff}\u{e000}")"},
      {"caf\u00e9 \u4e2d \U0001F600", "\"caf\u00e9 \u4e2d \U0001F600\""},
      {"e\u0301", R"("e\u{301}")"},
      {"\u2764\ufe0f", "\"\u2764\\u{fe0f}\""},
      {"\U000E0001", R"("\u{e0001}")"},
      {"\u0cc0", R"("\u{cc0}")"},
      {"\u088f", "\"\u088f\""},
      {"\u3000", R"("\u{3000}")"},
      {"\xff", "\"\uFFFD\""},          // Not UTF-8: written as U+FFFD.
      {"\xc3", "\"\uFFFD\""},          // Truncated sequence.
      {"\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},  // Encoded surrogate.
  };
  // Streaming the input makes a failing case show which input it was.
  for (const auto& [in, want] : cases) EXPECT_EQ(text_form_of(in), want) << in;
}

TEST(Escape, Characters) {
  EXPECT_EQ(char_form_of(U'"'), R"('"')");
  EXPECT_EQ(char_form_of(U'\''), R"('\'')");
  EXPECT_EQ(char_form_of(U'\n'), R"('\n')");
  EXPECT_EQ(char_form_of(0x301), R"('\u{301}')");
  EXPECT_EQ(char_form_of(0xE9), "'\u00e9'");
  EXPECT_EQ(char_form_of(0xD800), R"('\u{d800}')");
  EXPECT_EQ(char_form_of(0x110000), R"('\u{110000}')");
}

TEST(CallForm, Expr) {
  const Token name = tok("name", 3, 7, 1, 4);
  // used_variables holds a copy of name, and the empty comments list prints as [].
  const Expr expr{tok("{{ name }}", 0, 10, 1, 1), name, {name}, {}};
  const std::string want =
      R"(Expr(token=Token { content: "{{ name }}", start_index: 0, end_index: 10, line_col: (1, 1) }, )"
      R"(value=Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }, )"
      R"(used_variables=[Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }], )"
      R"(comments=[]))";
  EXPECT_EQ(call_form(expr), want);
  // Also fixes the length of the expected text, at 278 characters.
  EXPECT_EQ(want.size(), 278u);
  // The top-level Token uses single quotes and "=", unlike the Token records nested in the Expr
  // above.
  EXPECT_EQ(call_form(name), "Token(content='name', start_index=3, end_index=7, line_col=(1, 4))");
}

TEST(CallForm, TokenContentIsRawButRecordFormEscapes) {
  // A normal string literal, so the content holds a real newline and real double quotes.
  const Token t = tok("it's\n\"x\"", 0, 8, 1, 1);
  EXPECT_EQ(call_form(t), "Token(content='it's\n\"x\"', start_index=0, end_index=8, line_col=(1, 1))");
  // Nested inside a Comment, the same content is escaped as \n and \".
  EXPECT_TRUE(call_form(Comment{t, t}).starts_with(R"(Comment(token=Token { content: "it's\n\"x\"", )"));
}

TEST(CallForm, Comment) {
  const Comment c{tok("{# hi #}", 0, 8, 1, 1), tok(" hi ", 2, 6, 1, 3)};
  EXPECT_EQ(call_form(c),
            R"(Comment(token=Token { content: "{# hi #}", start_index: 0, end_index: 8, line_col: (1, 1) }, )"
            R"(value=Token { content: " hi ", start_index: 2, end_index: 6, line_col: (1, 3) }))");
}

TEST(CallForm, HtmlAttr) {
  // Starts from a default HtmlAttr; the fields left unset print as [] or None.
  HtmlAttr attr;
  attr.token = tok("class=\"box\"", 5, 16, 1, 6);
  attr.key = tok("class", 5, 10, 1, 6);
  attr.value = tok("\"box\"", 11, 16, 1, 12);
  attr.inner_value = tok("box", 12, 15, 1, 13);
  attr.quote_char = U'"';
  attr.kind = HtmlAttrKind::Static;
  EXPECT_EQ(
      call_form(attr),
      R"(HtmlAttr(token=Token { content: "class=\"box\"", start_index: 5, end_index: 16, line_col: (1, 6) }, )"
      R"(key=Token { content: "class", start_index: 5, end_index: 10, line_col: (1, 6) }, )"
      R"(value=Some(Token { content: "\"box\"", start_index: 11, end_index: 16, line_col: (1, 12) }), )"
      R"(inner_value=Some(Token { content: "box", start_index: 12, end_index: 15, line_col: (1, 13) }), )"
      R"(quote_char=Some('"'), kind=Static, comments=[], used_variables=[], fill_data_pattern=None))");
  // The second round checks that a single quote is escaped as '\'' and that a present pattern
  // prints as Some(FillDataPattern { ... }).
  attr.quote_char = U'\'';
  attr.kind = HtmlAttrKind::Meta;
  attr.fill_data_pattern = FillDataPattern{tok("r", 1, 2, 1, 2), std::nullopt, {}, tok("r", 1, 2, 1, 2)};
  const std::string text = call_form(attr);
  EXPECT_NE(text.find(R"(quote_char=Some('\''), kind=Meta,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(fill_data_pattern=Some(FillDataPattern { token: Token { content: "r")"),
            std::string::npos);
  EXPECT_EQ(html_attr_kind_text(HtmlAttrKind::Expression), "HtmlAttrKind::Expression");
}

TEST(CallForm, FillData) {
  // A whole-binding pattern: whole is set, fields is empty and rest is absent.
  const FillDataPattern whole{tok("row", 23, 26, 1, 24), tok("row", 23, 26, 1, 24), {}, std::nullopt};
  EXPECT_EQ(call_form(whole),
            R"(FillDataPattern(token=Token { content: "row", start_index: 23, end_index: 26, line_col: (1, 24) }, )"
            R"(whole=Some(Token { content: "row", start_index: 23, end_index: 26, line_col: (1, 24) }), )"
            R"(fields=[], rest=None))");
  const FillDataField field{tok("b", 28, 29, 1, 29), tok("c", 33, 34, 1, 34)};
  EXPECT_EQ(call_form(field),
            R"(FillDataField(source=Token { content: "b", start_index: 28, end_index: 29, line_col: (1, 29) }, )"
            R"(target=Token { content: "c", start_index: 33, end_index: 34, line_col: (1, 34) }))");
  // Holds the same field twice; only the start of the list is checked.
  const FillDataPattern destructure{tok("{ b as c }", 0, 10, 1, 1), std::nullopt, {field, field},
                                    std::nullopt};
  EXPECT_NE(call_form(destructure).find("fields=[FillDataField { source: Token { content: \"b\""),
            std::string::npos);
}

HtmlStartTag img_tag() {
  // A self-closing start tag with no attributes or comments.
  return HtmlStartTag{tok("<img/>", 0, 6, 1, 1), tok("img", 1, 4, 1, 2), {}, true, {}};
}

Node div_node() {
  // The positions line up as one source: "<div>" covers 0–5, "..." 5–8 and "</div>" 8–14.
  const HtmlStartTag start{tok("<div>", 0, 5, 1, 1), tok("div", 1, 4, 1, 2), {}, false, {}};
  const HtmlEndTag end{tok("</div>", 8, 14, 1, 9), tok("div", 10, 13, 1, 11), {}};
  Template body;
  body.elements.push_back(TemplateElement{Text{tok("...", 5, 8, 1, 6)}});
  return Node{Node::WithBody{start, end, body, {}, {}, {}, false}};
}

TEST(CallForm, Tags) {
  EXPECT_EQ(call_form(img_tag()),
            R"(HtmlStartTag(token=Token { content: "<img/>", start_index: 0, end_index: 6, line_col: (1, 1) }, )"
            R"(name=Token { content: "img", start_index: 1, end_index: 4, line_col: (1, 2) }, attrs=[], )"
            R"(is_self_closing=true, comments=[]))");
  EXPECT_EQ(call_form(std::get<Node::WithBody>(div_node().variant).end_tag),
            R"(HtmlEndTag(token=Token { content: "</div>", start_index: 8, end_index: 14, line_col: (1, 9) }, )"
            R"(name=Token { content: "div", start_index: 10, end_index: 13, line_col: (1, 11) }, comments=[]))");
}

TEST(CallForm, Nodes) {
  const Node img{Node::SelfClosing{img_tag(), {}, {}, {}, false}};
  // The Node call form omits contains_fills, and the nested start tag is in record form.
  EXPECT_EQ(call_form(img),
            R"(Node::SelfClosing(start_tag=HtmlStartTag { token: Token { content: "<img/>", start_index: 0, end_index: 6, line_col: (1, 1) }, )"
            R"(name: Token { content: "img", start_index: 1, end_index: 4, line_col: (1, 2) }, attrs: [], is_self_closing: true, comments: [] }, )"
            R"(used_variables=[], introduced_variables=[], comments=[]))");
  EXPECT_EQ(call_form(div_node()),
            R"(Node::WithBody(start_tag=HtmlStartTag { token: Token { content: "<div>", start_index: 0, end_index: 5, line_col: (1, 1) }, )"
            R"(name: Token { content: "div", start_index: 1, end_index: 4, line_col: (1, 2) }, attrs: [], is_self_closing: false, comments: [] }, )"
            R"(end_tag=HtmlEndTag { token: Token { content: "</div>", start_index: 8, end_index: 14, line_col: (1, 9) }, )"
            R"(name: Token { content: "div", start_index: 10, end_index: 13, line_col: (1, 11) }, comments: [] }, )"
            R"(body=Template { elements: [Text(Text { token: Token { content: "...", start_index: 5, end_index: 8, line_col: (1, 6) } })], )"
            R"(comments: [], used_variables: [], slots: [] }, used_variables=[], introduced_variables=[], comments=[]))");
}

TEST(CallForm, ElementsAndTemplate) {
  const TemplateElement text{Text{tok("Hi", 0, 2, 1, 1)}};
  EXPECT_EQ(call_form(std::get<Text>(text.variant)),
            R"(Text(token=Token { content: "Hi", start_index: 0, end_index: 2, line_col: (1, 1) }))");
  EXPECT_EQ(call_form(text),
            R"(TemplateElement::Text(Text { token: Token { content: "Hi", start_index: 0, end_index: 2, line_col: (1, 1) } }))");

  const TemplateElement node{div_node()};
  const std::string node_text = call_form(node);
  // rfind starting at position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(node_text.rfind("TemplateElement::Node(WithBody { start_tag: HtmlStartTag {", 0), 0u);
  // A node written as a record keeps contains_fills, which the Node call form omits.
  EXPECT_TRUE(node_text.ends_with("comments: [], contains_fills: false })")) << node_text;

  // The template holds a node and a text element, one comment, one used variable and one slot.
  Template t({node, text}, {Comment{tok("{##}", 0, 4, 1, 1), tok("", 2, 2, 1, 3)}},
             {tok("x", 0, 1, 1, 1)}, {StaticNamedSlot{tok("a", 0, 1, 1, 1), true}});
  const std::string repr = call_form(t);
  EXPECT_EQ(repr.rfind("Template(elements=[Node(WithBody { start_tag: ", 0), 0u);
  // Checks the seam between the two elements: the node's record closes, then ")" and ", " precede
  // the Text.
  EXPECT_NE(repr.find("contains_fills: false }), Text(Text { token: "), std::string::npos);
  // Passes although the template has a comment, because the call form omits comments.
  EXPECT_EQ(repr.find("comments=["), std::string::npos);  // Comments are not shown.
  EXPECT_TRUE(repr.ends_with(
      R"(], used_variables=[Token { content: "x", start_index: 0, end_index: 1, line_col: (1, 1) }], )"
      R"(slots=[StaticNamedSlot { token: Token { content: "a", start_index: 0, end_index: 1, line_col: (1, 1) }, required: Some(true) }]))"))
      << repr;
  // An empty Template still writes every field, with empty brackets.
  EXPECT_EQ(call_form(Template()), "Template(elements=[], used_variables=[], slots=[])");
  EXPECT_EQ(call_form(StaticNamedSlot{tok("a", 0, 1, 1, 1), std::nullopt}),
            R"(StaticNamedSlot(token=Token { content: "a", start_index: 0, end_index: 1, line_col: (1, 1) }, required=None))");
}

TEST(CallForm, ParseDiagnosticAndTagRules) {
  // The message "Parse error: x" must not appear in the output; the position fields are optional
  // and print as Some(...).
  ParseDiagnostic d{"dravo.parse.syntax", "Parse error: x", 5, 5, 1, 6, 1, 6};
  EXPECT_EQ(call_form(d),
            R"(ParseDiagnostic(code="dravo.parse.syntax", start_index=Some(5), end_index=Some(5), )"
            R"(start_line=Some(1), start_column=Some(6), end_line=Some(1), end_column=Some(6)))");
  // Checks escaping of a quote and a backslash in code, and that empty braces leave every position
  // as None.
  EXPECT_EQ(call_form(ParseDiagnostic{"a\"\\", "m", {}, {}, {}, {}, {}, {}}),
            R"(ParseDiagnostic(code="a\"\\", start_index=None, end_index=None, start_line=None, )"
            R"(start_column=None, end_line=None, end_column=None))");

  EXPECT_EQ(call_form(TagRules{}),
            "TagRules(allowed_attrs=None, required_attrs=[], allowed_slots=None, required_slots=[], "
            "slot_data_fields={})");
  TagRules r;
  // emplace makes allowed_attrs present but empty, which prints as Some([]) rather than None.
  r.allowed_attrs.emplace();
  r.required_attrs = {{"id", "d-id"}};
  r.allowed_slots = {{"default"}};
  // Inserted b first, but the map prints a first.
  r.slot_data_fields = {{"b", {"x"}}, {"a", {}}};
  EXPECT_EQ(call_form(r),
            R"(TagRules(allowed_attrs=Some([]), required_attrs=[["id", "d-id"]], allowed_slots=Some(["default"]), )"
            R"(required_slots=[], slot_data_fields={"a": [], "b": ["x"]}))");
}

}  // namespace
}  // namespace dravo::syntax_tree
