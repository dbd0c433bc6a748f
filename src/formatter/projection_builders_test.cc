/*
 * Tests that build small syntax trees by hand over one source text and check what project_body,
 * project_start_tag, project_attribute, check_projection_span and split_fragment_wrapper make of
 * them. Tree finds each token's text in the source from a moving cursor, so elements must be built
 * in source order, and a start tag's attributes and comments can be built on a second Tree.
 * services() stands in for layout analysis and nested document parsing with fixed rules, so the
 * tests depend only on those rules and the builders. Most tests compare gap lists, where
 * StructuralGap marks whitespace the projection treats as free and ExactText marks text that must
 * stay as written.
 */
#include <gtest/gtest.h>

#include "formatter/projection_builders.h"
#include "formatter/python_projection.h"
#include "syntax_tree/test_text.h"

namespace dravo::formatter {
namespace {

using syntax_tree::Comment;
using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::HtmlEndTag;
using syntax_tree::HtmlStartTag;
using syntax_tree::Node;
using syntax_tree::TemplateElement;
using syntax_tree::Token;

// Builds syntax trees over one source text, finding each token's text in
// order from a moving cursor.
class Tree {
 public:
  explicit Tree(std::string source) : source_(std::move(source)) {}
  const std::string& source() const { return source_; }

  // Finds the next occurrence of `text` at or after the cursor and moves the cursor just past it.
  // The line is always 1 and the column is the byte offset plus one, even when the source holds
  // newlines. A missing text is reported as a test failure naming it.
  Token token(std::string_view text) {
    const size_t start = source_.find(text, cursor_);
    EXPECT_NE(start, std::string::npos) << text;
    cursor_ = start + text.size();
    return Token{syntax_tree::test_text(text), start, cursor_, {1, start + 1}};
  }
  // Can move the cursor backwards, which lets a caller search again inside a token it has just
  // found.
  void skip_to(size_t offset) { cursor_ = offset; }

  TemplateElement text(std::string_view t) { return {syntax_tree::Text{token(t)}}; }
  // The whole expression is found first, then the cursor goes back to its start so `value` is
  // found inside it, and finally jumps past its end so the next element is searched after the
  // whole.
  TemplateElement expr(std::string_view whole, std::string_view value) {
    Token outer = token(whole);
    skip_to(outer.start_index());
    Token inner = token(value);
    skip_to(outer.end_index());
    return {syntax_tree::Expr{outer, inner, {}, {}}};
  }
  // Attributes and comments arrive already built, and their positions are not checked against this
  // tag. The tag token's positions come from a search for `whole`, then the name is searched from
  // the tag's start, so the name found is the first match inside the tag.
  HtmlStartTag start(std::string_view whole, std::string_view name,
                     syntax_tree::List<HtmlAttr> attrs = {},
                     syntax_tree::List<Comment> comments = {}) {
    HtmlStartTag tag;
    tag.token = Token{syntax_tree::test_text(whole), 0, 0, {1, 1}};
    const size_t at = source_.find(whole, cursor_);
    tag.token.set_positions(at, at + whole.size(), tag.token.line_col());
    skip_to(at);
    tag.name = token(name);
    tag.attrs = std::move(attrs);
    tag.comments = std::move(comments);
    skip_to(tag.token.end_index());
    return tag;
  }
  // An attribute `key="inner"` (or bare) inside the start tag that begins at
  // or after the cursor.
  HtmlAttr attr(std::string_view whole, std::string_view key, std::optional<std::string_view> inner = {},
                HtmlAttrKind kind = HtmlAttrKind::Static) {
    // The whole attribute is found first, then the key and the inner value are searched inside it.
    HtmlAttr a;
    a.token = token(whole);
    skip_to(a.token.start_index());
    a.key = token(key);
    if (inner) {
      a.inner_value = token(*inner);
      // A value counts as quoted only when the byte just before the inner text is a double quote.
      // For class="c" with the inner "c" at offset k, the quoted value token spans k-1..k+2 and
      // holds the quote characters too.
      const bool quoted =
          a.inner_value->start_index() > 0 && source_[a.inner_value->start_index() - 1] == '"';
      if (quoted) {
        a.quote_char = U'"';
        a.value = Token{syntax_tree::test_text("\"" + std::string(*inner) + "\""),
                        a.inner_value->start_index() - 1,
                        a.inner_value->end_index() + 1,
                        {1, 1}};
      } else {
        // An unquoted value is the inner value itself; a bare attribute such as `hidden` gets
        // neither.
        a.value = a.inner_value;
      }
    }
    a.kind = kind;
    skip_to(a.token.end_index());
    return a;
  }
  // Same pattern as attr: the whole end tag, then the name inside it, then past the tag.
  HtmlEndTag end(std::string_view whole, std::string_view name) {
    HtmlEndTag tag;
    tag.token = token(whole);
    skip_to(tag.token.start_index());
    tag.name = token(name);
    skip_to(tag.token.end_index());
    return tag;
  }
  static TemplateElement with_body(HtmlStartTag start, syntax_tree::List<TemplateElement> body,
                                   HtmlEndTag end) {
    Node::WithBody node;
    node.start_tag = std::move(start);
    node.end_tag = std::move(end);
    node.body.elements = std::move(body);
    return {Node{std::move(node)}};
  }
  // <name>text</name>, built in source order.
  TemplateElement simple(std::string_view start_text, std::string_view name, std::string_view inner,
                         std::string_view end_text) {
    // The order of these three calls follows the source, because each search starts where the last
    // one ended.
    HtmlStartTag s = start(start_text, name);
    TemplateElement body = text(inner);
    HtmlEndTag e = end(end_text, name);
    return with_body(std::move(s), {std::move(body)}, std::move(e));
  }
  static TemplateElement self_closing(HtmlStartTag start) {
    Node::SelfClosing node;
    node.start_tag = std::move(start);
    return {Node{std::move(node)}};
  }
  Comment comment(std::string_view whole, std::string_view value) {
    Comment c;
    c.token = token(whole);
    skip_to(c.token.start_index());
    c.value = token(value);
    skip_to(c.token.end_index());
    return c;
  }

 private:
  // The text every token is searched in and every position refers to.
  std::string source_;
  // Byte offset where the next search starts.
  size_t cursor_ = 0;
};

// Only these three names count as block in the stub services.
bool is_block(std::string_view name) { return name == "div" || name == "p" || name == "section"; }

// Stub services with fixed rules. The layout analysis reads each body element in turn, the tag
// class comes from the name alone, and nested documents are "parsed" by keeping their text whole.
ProjectionServices services() {
  ProjectionServices s;
  s.analyze_layout = [](const syntax_tree::List<TemplateElement>& body,
                        std::optional<std::string_view>) {
    std::vector<ProjectionEdges> edges;
    for (const auto& element : body) {
      if (const auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
        // Whitespace-only text, the empty string included, gets the edges {None, Block}; any other
        // text is Inline on both sides.
        const bool blank = text->token.content().find_first_not_of(" \n\t") == std::string::npos;
        edges.push_back(blank ? ProjectionEdges{ProjectionEdge::None, ProjectionEdge::Block}
                              : ProjectionEdges{ProjectionEdge::Inline, ProjectionEdge::Inline});
      } else if (const auto* node = element.node()) {
        // A node's two edges are equal and depend only on its tag name.
        const ProjectionEdge e = is_block(node->start_tag().name.content())
                                     ? ProjectionEdge::Block
                                     : ProjectionEdge::Inline;
        edges.push_back({e, e});
      } else {
        edges.push_back({ProjectionEdge::Inline, ProjectionEdge::Inline});
      }
    }
    return edges;
  };
  // `pre` is Verbatim; block names are Block; everything else is Inline.
  s.tag_layout_class = [](std::string_view name) {
    if (name == "pre") return ProjectionClass::Verbatim;
    return is_block(name) ? ProjectionClass::Block : ProjectionClass::Inline;
  };
  s.build_document_projection = [](std::string_view text) -> std::expected<DocumentProjection, ProjectionError> {
    // Any text containing "<bad" fails with a parse error, which lets tests reach the failure path
    // of template attributes.
    if (text.find("<bad") != std::string_view::npos) return std::unexpected(ProjectionError::parse("Parse error: bad"));
    DocumentProjection d;
    // Success is a document with no items and a single exact gap holding the whole text.
    d.body.gaps.push_back(ExactText{std::string(text)});
    return d;
  };
  return s;
}

std::expected<BodyProjection, ProjectionError> top(Tree& tree,
                                                   syntax_tree::List<TemplateElement> elements,
                                                   syntax_tree::List<Comment> comments = {}) {
  // Projects the whole source, bytes 0 to its size, with the two optional arguments left empty and
  // the given template comments.
  return project_body(services(), tree.source(), elements, 0, tree.source().size(), std::nullopt, std::nullopt,
                      comments);
}

// "<div>" + gap + "<p>a</p>" + gap + "<p>b</p>" + gap + "</div>"
BodyProjection div_of_paragraphs(const std::string& gap) {
  // "<div>" + gap + "<p>a</p>" + gap + "<p>b</p>" + gap + "</div>", built in source order with the
  // same gap text three times.
  Tree t("<div>" + gap + "<p>a</p>" + gap + "<p>b</p>" + gap + "</div>");
  auto div_start = t.start("<div>", "div");
  auto g1 = t.text(gap);
  auto p1 = t.simple("<p>", "p", "a", "</p>");
  auto g2 = t.text(gap);
  auto p2 = t.simple("<p>", "p", "b", "</p>");
  auto g3 = t.text(gap);
  auto div_end = t.end("</div>", "div");
  auto div = Tree::with_body(div_start, {g1, p1, g2, p2, g3}, div_end);
  auto body = top(t, {div});
  EXPECT_TRUE(body.has_value()) << (body ? "" : body.error().message);
  // An empty projection on failure makes the callers' comparisons fail instead of reading an empty
  // expected.
  return body ? *body : BodyProjection{};
}

TEST(ProjectBodyTest, EmptyTemplate) {
  Tree t("");
  // With no elements there are no items and exactly one gap, an exact empty one: a body has one
  // more gap than items.
  auto body = top(t, {});
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(body->items.empty());
  EXPECT_EQ(body->gaps, (std::vector<ProjectedText>{ExactText{""}}));
}

TEST(ProjectBodyTest, BlockBodiesHaveFreeGaps) {
  // Two different whitespace gaps give equal projections, which shows that gaps between block
  // children of a block parent keep none of their text.
  const BodyProjection a = div_of_paragraphs("\n  ");
  const BodyProjection b = div_of_paragraphs("\n\n      ");
  EXPECT_EQ(a, b);
  const auto& div = std::get<NodeItem>(a.items[0]).node;
  ASSERT_TRUE(div.body.has_value());
  // Two paragraphs give three gaps, and all of them are structural.
  EXPECT_EQ((*div.body)->gaps, (std::vector<ProjectedText>(3, StructuralGap{})));
  EXPECT_EQ((*div.body)->items.size(), 2u);
}

TEST(ProjectBodyTest, AnInlineItemMakesEveryGapExact) {
  Tree t("<div>\n  word <b>x</b>\n</div>");
  auto div_start = t.start("<div>", "div");
  // This text is not blank, so the stub gives it Inline edges; it becomes an item, not a gap.
  auto word = t.text("\n  word ");
  auto b = t.simple("<b>", "b", "x", "</b>");
  auto nl = t.text("\n");
  auto div_end = t.end("</div>", "div");
  auto div = Tree::with_body(div_start, {word, b, nl}, div_end);
  auto body = top(t, {div});
  ASSERT_TRUE(body.has_value()) << body.error().message;
  const auto& inner = **std::get<NodeItem>(body->items[0]).node.body;
  EXPECT_EQ(inner.items.size(), 2u);
  EXPECT_EQ(std::get<TextItem>(inner.items[0]).text, "\n  word ");
  // Two items give three gaps: empty exact gaps before and between them, and the blank "\n" kept
  // exactly as the last gap because an inline item sits beside it.
  EXPECT_EQ(inner.gaps, (std::vector<ProjectedText>{ExactText{""}, ExactText{""}, ExactText{"\n"}}));
}

TEST(ProjectBodyTest, TopLevelEdgesKeepAnEmptyGapExact) {
  // Projects "<p>a</p>" after an optional leading text that becomes its own element when
  // non-empty.
  auto project = [](const std::string& lead) {
    Tree t(lead + "<p>a</p>");
    syntax_tree::List<TemplateElement> elements;
    if (!lead.empty()) elements.push_back(t.text(lead));
    elements.push_back(t.simple("<p>", "p", "a", "</p>"));
    auto body = top(t, elements);
    EXPECT_TRUE(body.has_value());
    return body ? *body : BodyProjection{};
  };
  // With nothing before the paragraph, the first gap stays exact and empty.
  EXPECT_EQ(project("").gaps[0], ProjectedText{ExactText{""}});
  EXPECT_EQ(project("\n").gaps[0], ProjectedText{StructuralGap{}});
  EXPECT_NE(project(""), project("\n"));
  // Any amount of leading whitespace projects alike, as one structural gap.
  EXPECT_EQ(project("\n"), project("\n\n"));
}

TEST(ProjectBodyTest, TemplateCommentsBetweenBlocks) {
  Tree t("<p>a</p>\n{# note #}\n<p>b</p>");
  auto p1 = t.simple("<p>", "p", "a", "</p>");
  auto gap1 = t.text("\n");
  auto note = t.comment("{# note #}", " note ");
  auto gap2 = t.text("\n");
  auto p2 = t.simple("<p>", "p", "b", "</p>");
  // The same comment is passed twice and the gap texts are given without it, so the comment's
  // place comes from the comment list alone.
  auto body = top(t, {p1, gap1, gap2, p2}, {note, note});
  ASSERT_TRUE(body.has_value()) << body.error().message;
  ASSERT_EQ(body->items.size(), 3u);  // the repeated comment counts once
  EXPECT_EQ(std::get<TemplateCommentItem>(body->items[1]).text, "{# note #}");
  // Gaps on either side of the comment are structural, while the two outer edges of the top-level
  // body stay exact and empty.
  EXPECT_EQ(body->gaps, (std::vector<ProjectedText>{ExactText{""}, StructuralGap{}, StructuralGap{}, ExactText{""}}));
}

TEST(ProjectBodyTest, VerbatimAndInlineParentsKeepEveryGap) {
  Tree t("<pre>\n<p>a</p>\n</pre>");
  auto pre_start = t.start("<pre>", "pre");
  auto g1 = t.text("\n");
  auto p = t.simple("<p>", "p", "a", "</p>");
  auto g2 = t.text("\n");
  auto pre_end = t.end("</pre>", "pre");
  auto pre = Tree::with_body(pre_start, {g1, p, g2}, pre_end);
  // `pre` is Verbatim in the stub, so its gaps are kept exactly even though its child `p` is a
  // block.
  auto body = top(t, {pre});
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ((*std::get<NodeItem>(body->items[0]).node.body)->gaps,
            (std::vector<ProjectedText>{ExactText{"\n"}, ExactText{"\n"}}));
}

TEST(ProjectBodyTest, Failures) {
  Tree t("<p>a</p> junk");
  auto p = t.simple("<p>", "p", "a", "</p>");
  // " junk" after the paragraph belongs to no element, and bytes 8..13 are the gap it lies in.
  auto unclaimed = top(t, {p});
  ASSERT_FALSE(unclaimed.has_value());
  EXPECT_EQ(unclaimed.error().message, "unclaimed non-whitespace source in body gap 8..13");

  Tree m("<p>a</p>");
  auto start = m.start("<p>", "p");
  auto text = m.text("a");
  // The token's content is changed to "b" while its span 3..4 still covers "a" in the source.
  std::get<syntax_tree::Text>(text.variant).token.set_content("b");
  auto end = m.end("</p>", "p");
  auto mismatch = top(m, {Tree::with_body(start, {text}, end)});
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().message, "text span 3..4 does not match its token content");

  Tree o("ab");
  auto a = o.text("a");
  auto overlapping = o.text("b");
  // The second token is widened to 0..2 and so starts before the first token (0..1) ends.
  std::get<syntax_tree::Text>(overlapping.variant).token = Token{"ab", 0, 2, {1, 1}};
  auto order = top(o, {a, overlapping});
  ASSERT_FALSE(order.has_value());
  EXPECT_EQ(order.error().message, "body items overlap or are out of order at byte 0");

  // Span 0..2 lies inside the 3-byte source yet is rejected, since it ends between the last two
  // bytes.
  EXPECT_EQ(check_projection_span("a\xC3\xA9", "body", 0, 2, std::nullopt).error().message,
            "invalid body span 0..2 for a 3-byte source");
  // A span whose start is past its end is rejected with the same message shape.
  EXPECT_EQ(check_projection_span("abc", "body", 2, 1, std::nullopt).error().message,
            "invalid body span 2..1 for a 3-byte source");
  // Bytes 1..3 of "abc" equal the expected text "bc", so the check passes.
  EXPECT_TRUE(check_projection_span("abc", "x", 1, 3, "bc").has_value());
}

TEST(ProjectStartTagTest, AttributesByRole) {
  // The attributes are built on `t`, then `whole`, a second Tree over the same source, builds the
  // start tag so its token covers the entire source from offset 0.
  Tree t("<li D-FOR=\"x in  xs\" d-if=\"a+b\" #d-key=\"k\" class=\"c\" hidden {# c #} "
         "d-slot=\" <>frag</> \" d-x=\"<>f\">");
  auto for_attr = t.attr("D-FOR=\"x in  xs\"", "D-FOR", "x in  xs");
  auto if_attr = t.attr("d-if=\"a+b\"", "d-if", "a+b", HtmlAttrKind::Expression);
  auto key_attr = t.attr("#d-key=\"k\"", "#d-key", "k", HtmlAttrKind::Meta);
  auto class_attr = t.attr("class=\"c\"", "class", "c");
  auto hidden = t.attr("hidden", "hidden");
  auto note = t.comment("{# c #}", " c ");
  auto slot = t.attr("d-slot=\" <>frag</> \"", "d-slot", " <>frag</> ", HtmlAttrKind::Template);
  auto unwrapped = t.attr("d-x=\"<>f\"", "d-x", "<>f", HtmlAttrKind::Template);
  Tree whole(t.source());
  auto tag = whole.start(t.source(), "li", {for_attr, if_attr, key_attr, class_attr, hidden, slot, unwrapped}, {note});
  auto projected = project_start_tag(services(), t.source(), tag);
  ASSERT_TRUE(projected.has_value()) << projected.error().message;
  const auto& attrs = projected->attrs;
  ASSERT_EQ(attrs.size(), 7u);
  EXPECT_EQ(attrs[0].key, "D-FOR");
  // The upper-case D-FOR, though built as Static, projects as Python: its clause is wrapped as a
  // generator expression, and the doubled space inside it leaves no trace.
  EXPECT_EQ(std::get<PythonValue>(attrs[0].value), std::get<PythonValue>(*project_python_expression(
                                                       "(None for x in xs\n)", "d-for clause")));
  EXPECT_EQ(std::get<PythonValue>(attrs[1].value).syntax, std::get<PythonValue>(attrs[1].value).syntax);
  EXPECT_TRUE(std::holds_alternative<PythonValue>(attrs[2].value));
  EXPECT_EQ(attrs[3].value, AttrValueProjection{ExactValue{"c"}});
  EXPECT_EQ(attrs[3].quote_char, U'"');
  EXPECT_EQ(attrs[4].value, AttrValueProjection{NoValue{}});
  // The template value splits off the fragment wrapper with its outer spaces into prefix and
  // suffix; only "frag" goes to the stub document projection.
  const auto& fragment = std::get<TemplateValue>(attrs[5].value);
  EXPECT_EQ(fragment.prefix, " <>");
  EXPECT_EQ(fragment.suffix, "</> ");
  EXPECT_EQ(fragment.document->body.gaps[0], ProjectedText{ExactText{"frag"}});
  // "<>f" has no closing wrapper, so nothing is split off.
  EXPECT_EQ(std::get<TemplateValue>(attrs[6].value).prefix, "");
  // The comment, passed apart from the attributes, takes its source position in item_order,
  // between `hidden` and `d-slot`.
  EXPECT_EQ(projected->item_order,
            (std::vector<StartTagItem>{AttrItem{"D-FOR"}, AttrItem{"d-if"}, AttrItem{"#d-key"}, AttrItem{"class"},
                                       AttrItem{"hidden"}, CommentItem{"{# c #}"}, AttrItem{"d-slot"},
                                       AttrItem{"d-x"}}));
}

TEST(ProjectStartTagTest, FillDataAndFailures) {
  Tree t("<d-fill data=\"{a, b as c}\">");
  auto data = t.attr("data=\"{a, b as c}\"", "data", "{a, b as c}", HtmlAttrKind::Expression);
  syntax_tree::FillDataPattern pattern;
  Tree fields(t.source());
  // Offset 14 is the byte just past the opening quote, so the next search for "a" finds the field
  // inside the braces instead of the "a" in "data".
  fields.skip_to(14);
  auto a = fields.token("a");
  auto b = fields.token("b");
  auto c = fields.token("c");
  // Field `a` is bound to itself and `b` is renamed to `c`.
  pattern.fields = {{a, a}, {b, c}};
  data.fill_data_pattern = pattern;
  // The tag name is passed in upper case and still reaches the fill data rule.
  auto fill = project_attribute(services(), t.source(), "D-FILL", data);
  ASSERT_TRUE(fill.has_value()) << fill.error().message;
  EXPECT_EQ(fill->value, (AttrValueProjection{FillDataValue{std::nullopt, {{"a", "a"}, {"b", "c"}}, std::nullopt}}));
  // Without a pattern the expression rule applies (and "b as c" is no Python).
  data.fill_data_pattern.reset();
  auto expression = project_attribute(services(), t.source(), "d-fill", data);
  ASSERT_FALSE(expression.has_value());
  EXPECT_TRUE(expression.error().message.starts_with("Python projection failed for attribute expression: "));

  Tree bad("<p d-if=\"a +\" d-t=\"<bad\">");
  auto broken = bad.attr("d-if=\"a +\"", "d-if", "a +", HtmlAttrKind::Expression);
  // "a +" is an incomplete Python expression, so the expression attribute fails.
  auto python = project_attribute(services(), bad.source(), "p", broken);
  ASSERT_FALSE(python.has_value());
  EXPECT_TRUE(python.error().message.starts_with("Python projection failed for attribute expression: "));
  auto fragment = bad.attr("d-t=\"<bad\"", "d-t", "<bad", HtmlAttrKind::Template);
  // The stub document projection rejects "<bad", and that error comes back with its Parse kind.
  EXPECT_EQ(project_attribute(services(), bad.source(), "p", fragment).error().kind, ProjectionError::Kind::Parse);
}

TEST(SplitFragmentWrapperTest, Shapes) {
  struct Row {
    const char* text;
    const char* prefix;
    const char* inner;
    const char* suffix;
  };
  // A wrapper is split off only when the text has both "<>" and "</>" around it. Whitespace
  // outside the wrapper joins the prefix or suffix, and any other text is all inner.
  const Row rows[] = {
      {"<>a</>", "<>", "a", "</>"},   {" \n<>a</> ", " \n<>", "a", "</> "}, {"<></>", "<>", "", "</>"},
      {"<>a", "", "<>a", ""},          {"", "", "", ""},                      {"  ", "", "  ", ""},
      {"<>/>", "", "<>/>", ""},
  };
  for (const Row& row : rows) {
    const FragmentParts parts = split_fragment_wrapper(row.text);
    EXPECT_EQ(parts.prefix, row.prefix) << row.text;
    EXPECT_EQ(parts.inner, row.inner) << row.text;
    EXPECT_EQ(parts.suffix, row.suffix) << row.text;
  }
}

}  // namespace
}  // namespace dravo::formatter
