/*
 * Turns parsed template bodies, tags and attributes into projection records, checking along the
 * way that each token's span holds its text. It also compares two parsed documents for equal
 * projections without building them. project_body sorts the document's comments once.
 * project_indexed_body then projects each element and adds the template comments that lie directly
 * in the body, and plan_gaps orders all items, rejects overlaps and unclaimed text between them,
 * and decides which gaps are free layout. document_bodies_project_equal walks two trees in
 * lockstep through the same planning, projecting an expression or attribute value only where
 * needed, and answers false on any failed check instead of returning an error. Both paths take
 * edges and layout classes from ProjectionServices, and skip per-element token checks when its
 * tokens_checked flag is set.
 */
#include "formatter/projection_builders.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "formatter/python_projection.h"
#include "formatter/stable_order.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

using syntax_tree::Comment;
using syntax_tree::HtmlAttr;
using syntax_tree::HtmlStartTag;
using syntax_tree::TemplateElement;
using syntax_tree::Token;

// Checks that the token's start and end form a valid span of `source` whose bytes equal the
// token's content; `label` names the token in the error.
std::expected<void, ProjectionError> check_token(std::string_view source, std::string_view label,
                                                 const Token& token) {
  return check_projection_span(source, label, token.start_index(), token.end_index(),
                               token.content());
}

// The same for a text, expression, tag or attribute token, unless the
// model's walk has checked it already.
std::expected<void, ProjectionError> check_element_token(const ProjectionServices& services,
                                                         std::string_view source,
                                                         std::string_view label, const Token& token) {
  if (services.tokens_checked) return {};
  return check_token(source, label, token);
}

std::expected<AttrValueProjection, ProjectionError> project_python(std::string_view text,
                                                                   std::string_view label) {
  return project_python_expression(text, label);
}

// Wraps a d-for clause such as "x in items" as the Python expression "(None for x in items\n)", so
// the clause projects as ordinary Python. The line break keeps the closing parenthesis off the
// clause's last line, where a trailing Python comment would otherwise swallow it.
std::string clause_text(std::string_view inner) {
  std::string out = "(None for ";
  out += inner;
  out += "\n)";
  return out;
}

// One body item while the body is built: its span and its edges.
struct PendingItem {
  size_t start;
  size_t end;
  // The item's leading and trailing layout edges; template comments get None on both sides.
  ProjectionEdges edges;
  size_t index;  // of the item in the body's list, in the order built
  // The leading edge of the first item from this one on that has one.
  ProjectionEdge next_leading = ProjectionEdge::None;
  // What the item is made of: an element of the body, or else a template
  // comment token.
  const TemplateElement* element = nullptr;
  // Set in comparison plans, where items_equal tells comments from elements by `comment`.
  // project_indexed_body leaves both null and reaches its items through `index`.
  const Token* comment = nullptr;
};

// A gap between body items as decided: free layout, or bytes to keep.
struct GapDecision {
  // When false, `text` is the whitespace to keep exactly, which may be empty.
  bool structural;
  std::string_view text;
};

}  // namespace

// Void elements become control edges and transparent ones get no edge; plan_gaps looks past an
// item without a leading edge to the next one that has one.
ProjectionEdges projection_edges_of(const LayoutRecord& record) {
  const auto edge = [](EdgeClass edge) {
    switch (edge) {
      case EdgeClass::Block: return ProjectionEdge::Block;
      case EdgeClass::Inline: return ProjectionEdge::Inline;
      case EdgeClass::Void: return ProjectionEdge::Control;
      case EdgeClass::Transparent: return ProjectionEdge::None;
    }
    // Reached only for a value outside the enum's four names; such an edge counts as inline.
    return ProjectionEdge::Inline;
  };
  return {edge(record.lead), edge(record.trail)};
}

// Splits an attribute fragment written as <>...</> into prefix, inner document and suffix, keeping
// the surrounding HTML whitespace in the prefix and suffix. For "  <>a</> ", the core "<>a</>"
// runs from 2 to 8, giving prefix "  <>", inner "a" and suffix "</> ". Text without the wrapper is
// all inner, with an empty prefix and suffix.
FragmentParts split_fragment_wrapper(std::string_view text) {
  size_t s = 0;
  while (s < text.size() && is_html_space(text[s])) ++s;
  size_t e = text.size();
  while (e > s && is_html_space(text[e - 1])) --e;
  const std::string_view core = text.substr(s, e - s);
  // Five bytes is the shortest core, "<></>", whose inner document is empty.
  if (core.size() >= 5 && core.starts_with("<>") && core.ends_with("</>")) {
    return {text.substr(0, s + 2), text.substr(s + 2, core.size() - 5), text.substr(e - 3)};
  }
  return {{}, text, {}};
}

namespace {

// What an attribute's value projects as.
enum class AttrValueShape : uint8_t { Clause, FillData, Python, Fragment, Exact };

// The first match wins. Any d-for attribute, or the each attribute of a d-for tag, is a loop
// clause. The data attribute of a d-fill tag with a parsed pattern is fill data. An expression
// attribute or #d-key is Python. A template attribute is a fragment. Anything else is exact text.
AttrValueShape attr_value_shape(std::string_view tag_name, const HtmlAttr& attr) {
  // Names compare ignoring ASCII case.
  const auto key_is = [&](std::string_view name) {
    return ascii_iequals(attr.key.content(), name);
  };
  const auto tag_is = [&](std::string_view name) { return ascii_iequals(tag_name, name); };
  if (key_is("d-for") || (tag_is("d-for") && key_is("each"))) return AttrValueShape::Clause;
  if (tag_is("d-fill") && key_is("data") && attr.fill_data_pattern) return AttrValueShape::FillData;
  if (attr.kind == syntax_tree::HtmlAttrKind::Expression || key_is("#d-key")) return AttrValueShape::Python;
  if (attr.kind == syntax_tree::HtmlAttrKind::Template) return AttrValueShape::Fragment;
  return AttrValueShape::Exact;
}

// The checks of an attribute's tokens.
bool attribute_tokens_ok(const ProjectionServices& services, std::string_view source, const HtmlAttr& attr) {
  // Each token is checked in turn, and the first failure gives false.
  if (services.tokens_checked) return true;
  return check_element_token(services, source, "attribute", attr.token) &&
         check_element_token(services, source, "attribute key", attr.key) &&
         (!attr.value || check_element_token(services, source, "attribute value", *attr.value)) &&
         (!attr.inner_value || check_element_token(services, source, "attribute inner value", *attr.inner_value));
}

// Without comments, attributes in source order are the item order.
bool attrs_only(const HtmlStartTag& tag) {
  // Checked by token start, so attributes listed out of source order take the general path that
  // sorts items by position.
  return tag.comments.empty() &&
         std::is_sorted(tag.attrs.begin(), tag.attrs.end(), [](const HtmlAttr& a, const HtmlAttr& b) {
           return a.token.start_index() < b.token.start_index();
         });
}

// The value of an attribute that has one, projected as `shape`.
std::expected<AttrValueProjection, ProjectionError> project_attribute_value(
    const ProjectionServices& services, const HtmlAttr& attr, AttrValueShape shape) {
  // Callers reach this only when an inner value is present; the Exact shape falls out of the
  // switch and keeps the value's text unchanged.
  const std::string_view inner = attr.inner_value->content();
  switch (shape) {
    case AttrValueShape::Clause:
      return project_python(clause_text(inner), "d-for clause");
    case AttrValueShape::FillData: {
      // Fill data keeps the pattern's parts as texts: an optional whole name, source-target pairs
      // in pattern order, and an optional rest.
      const auto& pattern = *attr.fill_data_pattern;
      FillDataValue fill;
      if (pattern.whole) fill.whole = pattern.whole->content();
      for (const auto& field : pattern.fields)
        fill.fields.emplace_back(field.source.content(), field.target.content());
      if (pattern.rest) fill.rest = pattern.rest->content();
      return fill;
    }
    case AttrValueShape::Python:
      return project_python(inner, "attribute expression");
    case AttrValueShape::Fragment: {
      // The inner text is projected as a whole document through the services, so a nested template
      // compares structurally, while the wrapper's prefix and suffix, whitespace included, compare
      // exactly.
      const FragmentParts parts = split_fragment_wrapper(inner);
      auto document = services.build_document_projection(parts.inner);
      if (!document) return std::unexpected(std::move(document.error()));
      return TemplateValue{std::string(parts.prefix), Box<DocumentProjection>(std::move(*document)),
                           std::string(parts.suffix)};
    }
    case AttrValueShape::Exact:
      break;
  }
  return ExactValue{std::string(inner)};
}

}  // namespace

std::expected<AttrProjection, ProjectionError> project_attribute(const ProjectionServices& services,
                                                                 std::string_view source,
                                                                 std::string_view tag_name,
                                                                 const HtmlAttr& attr) {
  // Every token of the attribute is checked before any value is projected, in the order attribute,
  // key, value, inner value; the first failure is returned.
  if (auto ok = check_element_token(services, source, "attribute", attr.token); !ok) return std::unexpected(ok.error());
  if (auto ok = check_element_token(services, source, "attribute key", attr.key); !ok) return std::unexpected(ok.error());
  if (attr.value) {
    if (auto ok = check_element_token(services, source, "attribute value", *attr.value); !ok) return std::unexpected(ok.error());
  }
  if (attr.inner_value) {
    if (auto ok = check_element_token(services, source, "attribute inner value", *attr.inner_value); !ok) {
      return std::unexpected(ok.error());
    }
  }
  // An attribute without an inner value projects with NoValue; its kind and quote character are
  // kept either way.
  AttrProjection projection{std::string(attr.key.content()), attr.kind, attr.quote_char, NoValue{}};
  if (!attr.inner_value) return projection;
  auto value = project_attribute_value(services, attr, attr_value_shape(tag_name, attr));
  if (!value) return std::unexpected(std::move(value.error()));
  projection.value = std::move(*value);
  return projection;
}

// Projects a start tag's name, its self-closing flag, its attributes in list order, and the source
// order of its attributes and comments together.
std::expected<StartTagProjection, ProjectionError> project_start_tag(const ProjectionServices& services,
                                                                     std::string_view source,
                                                                     const HtmlStartTag& tag) {
  if (auto ok = check_element_token(services, source, "start tag", tag.token); !ok) return std::unexpected(ok.error());
  if (auto ok = check_element_token(services, source, "start tag name", tag.name); !ok) return std::unexpected(ok.error());
  StartTagProjection projection;
  projection.name = tag.name.content();
  projection.is_self_closing = tag.is_self_closing;
  projection.attrs.reserve(tag.attrs.size());
  // With no comments and the attributes already in source order, no positions need sorting.
  if (attrs_only(tag)) {
    projection.item_order.reserve(tag.attrs.size());
    for (const HtmlAttr& attr : tag.attrs) {
      auto projected = project_attribute(services, source, tag.name.content(), attr);
      if (!projected) return std::unexpected(std::move(projected.error()));
      projection.attrs.push_back(std::move(*projected));
      projection.item_order.emplace_back(AttrItem{std::string(attr.key.content())});
    }
    return projection;
  }
  std::vector<std::pair<size_t, StartTagItem>> items;
  items.reserve(tag.attrs.size() + tag.comments.size());
  for (const HtmlAttr& attr : tag.attrs) {
    auto projected = project_attribute(services, source, tag.name.content(), attr);
    if (!projected) return std::unexpected(std::move(projected.error()));
    projection.attrs.push_back(std::move(*projected));
    items.emplace_back(attr.token.start_index(), AttrItem{std::string(attr.key.content())});
  }
  // Every comment is checked, but only those outside every attribute's span join the item order.
  for (const Comment& comment : tag.comments) {
    if (auto ok = check_token(source, "start tag comment", comment.token); !ok) return std::unexpected(ok.error());
    const bool in_attribute =
        std::any_of(tag.attrs.begin(), tag.attrs.end(), [&](const HtmlAttr& attr) {
          return attr.token.start_index() <= comment.token.start_index() &&
                 comment.token.end_index() <= attr.token.end_index();
        });
    if (!in_attribute)
      items.emplace_back(comment.token.start_index(),
                         CommentItem{std::string(comment.token.content())});
  }
  // Stable, so an attribute and a comment with the same start keep their insertion order, which
  // puts the attribute first.
  stable_order(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  projection.item_order.reserve(items.size());
  for (auto& [position, item] : items) projection.item_order.push_back(std::move(item));
  return projection;
}

namespace {

// The document's comments ordered by start, so that each body finds its own
// by binary search instead of reading them all.
using CommentIndex = std::vector<const Comment*>;

std::expected<BodyProjection, ProjectionError> project_indexed_body(
    const ProjectionServices& services, std::string_view source,
    const syntax_tree::List<TemplateElement>& elements, size_t start, size_t end,
    std::optional<ProjectionClass> enclosing_class, std::optional<std::string_view> enclosing_name,
    const CommentIndex& document_comments);

// The comments of an end tag in source order, each checked against the text.
std::expected<std::vector<const Comment*>, ProjectionError> end_tag_comments(
    std::string_view source, const syntax_tree::HtmlEndTag& end_tag) {
  // Sorted by start, so an end tag's comments compare in source order whatever order the parser
  // listed them in.
  std::vector<const Comment*> comments;
  for (const Comment& c : end_tag.comments) comments.push_back(&c);
  stable_order(comments.begin(), comments.end(), [](const Comment* a, const Comment* b) {
    return a->token.start_index() < b->token.start_index();
  });
  for (const Comment* c : comments) {
    if (auto ok = check_token(source, "end tag comment", c->token); !ok) return std::unexpected(ok.error());
  }
  return comments;
}

// The checks of an end tag's tokens and of its comments.
std::expected<std::vector<const Comment*>, ProjectionError> check_end_tag(
    const ProjectionServices& services, std::string_view source, const syntax_tree::HtmlEndTag& end_tag) {
  if (auto ok = check_element_token(services, source, "end tag", end_tag.token); !ok) return std::unexpected(ok.error());
  if (auto ok = check_element_token(services, source, "end tag name", end_tag.name); !ok) return std::unexpected(ok.error());
  return end_tag_comments(source, end_tag);
}

// A text of HTML whitespace only yields no item, because the gaps carry its layout. An expression
// projects as the one-line dump of its Python value. A node projects its start tag and, when it
// has a body, its end tag and nested body.
std::expected<std::optional<BodyItemProjection>, ProjectionError> project_element(
    const ProjectionServices& services, std::string_view source, const TemplateElement& element,
    const CommentIndex& document_comments) {
  if (const auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
    if (auto ok = check_element_token(services, source, "text", text->token); !ok) return std::unexpected(ok.error());
    if (all_html_space(text->token.content())) return std::nullopt;
    return BodyItemProjection{TextItem{std::string(text->token.content())}};
  }
  if (const auto* expr = element.expr()) {
    if (auto ok = check_element_token(services, source, "expression", expr->token); !ok) return std::unexpected(ok.error());
    if (auto ok = check_element_token(services, source, "expression value", expr->value); !ok) return std::unexpected(ok.error());
    auto value = project_python_expression_one_line(expr->value.content(), "template expression");
    if (!value) return std::unexpected(std::move(value.error()));
    return BodyItemProjection{ExprItem{std::move(*value)}};
  }
  // Neither text nor expression, so the element is a node.
  const auto& node = *element.node();
  // Built in place: a node's projection is large to move.
  BodyItemProjection result{std::in_place_type<NodeItem>};
  NodeProjection& projection = std::get<NodeItem>(result).node;
  auto start_tag = project_start_tag(services, source, node.start_tag());
  if (!start_tag) return std::unexpected(std::move(start_tag.error()));
  projection.start_tag = std::move(*start_tag);
  if (const auto* with_body = std::get_if<syntax_tree::Node::WithBody>(&node.variant)) {
    const auto& end_tag = with_body->end_tag;
    auto comments = check_end_tag(services, source, end_tag);
    if (!comments) return std::unexpected(std::move(comments.error()));
    EndTagProjection end{
        std::string(end_tag.name.content()), std::string(end_tag.token.content()), {}};
    for (const Comment* c : *comments) end.comments.push_back(std::string(c->token.content()));
    projection.end_tag = std::move(end);
    const std::string_view name = with_body->start_tag.name.content();
    // The nested body runs from the end of the start tag to the start of the end tag, and the
    // tag's layout class governs its gaps.
    auto body = project_indexed_body(
        services, source, with_body->body.elements, with_body->start_tag.token.end_index(),
        end_tag.token.start_index(), services.tag_layout_class(name), name, document_comments);
    if (!body) return std::unexpected(std::move(body.error()));
    projection.body = Box<BodyProjection>(std::move(*body));
  }
  return result;
}

// A node with a body reaches from its start tag's start to its end tag's end, so comments in its
// body count as inside the element.
std::pair<size_t, size_t> element_span(const TemplateElement& element) {
  if (const auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
    return {text->token.start_index(), text->token.end_index()};
  }
  if (const auto* expr = element.expr()) {
    return {expr->token.start_index(), expr->token.end_index()};
  }
  const auto& node = *element.node();
  if (const auto* with_body = std::get_if<syntax_tree::Node::WithBody>(&node.variant)) {
    return {with_body->start_tag.token.start_index(), with_body->end_tag.token.end_index()};
  }
  const auto& tag = node.start_tag().token;
  return {tag.start_index(), tag.end_index()};
}

// Without an enclosing class, a side with no edge beside an empty gap keeps the gap exact.
// Otherwise a gap is free only between block edges, or beside a block edge whose other side has no
// edge, and only when the body holds no inline item. For example, with no enclosing class, block
// edges on both sides and no inline item, "\n  " becomes structural.
GapDecision decide_gap(std::optional<ProjectionClass> enclosing, ProjectionEdge left, ProjectionEdge right,
                       bool has_inline_item, std::string_view gap) {
  const GapDecision exact{false, gap};
  // Inside any enclosing class other than block, the whitespace is always kept exactly.
  if (enclosing && *enclosing != ProjectionClass::Block) return exact;
  const bool none_left = left == ProjectionEdge::None;
  const bool none_right = right == ProjectionEdge::None;
  if (!enclosing && (none_left || none_right) && gap.empty()) return exact;
  bool candidate;
  // A side with no edge leaves the decision to the other side; with no edge on either side the gap
  // stays exact.
  if (none_left) candidate = right == ProjectionEdge::Block;
  else if (none_right) candidate = left == ProjectionEdge::Block;
  else candidate = left == ProjectionEdge::Block && right == ProjectionEdge::Block;
  if (candidate && !has_inline_item) return {true, {}};
  return exact;
}

// Adds the template comments that belong to the body [start, end) of
// `elements` itself (not to one of its elements) to `items`, each as the
// next item `index` of the body, and tells `add` its token.
template <typename Add>
std::expected<void, ProjectionError> add_body_comments(
    std::string_view source, const syntax_tree::List<TemplateElement>& elements, size_t start,
    size_t end, const CommentIndex& document_comments, std::vector<PendingItem>& items,
    size_t index, Add add) {
  // The spans of all elements, listed when a template comment of this body
  // asks whether an element holds it.
  std::vector<std::pair<size_t, size_t>> spans;
  // Elements normally come sorted by span; when they do not, a linear scan replaces the binary
  // search.
  bool spans_sorted = true;
  bool spans_listed = false;
  // Built at most once, and only when a comment of this body turns up, so bodies without template
  // comments never list spans.
  const auto list_spans = [&] {
    if (spans_listed) return;
    spans_listed = true;
    spans.reserve(elements.size());
    for (const auto& element : elements) spans.push_back(element_span(element));
    spans_sorted = std::is_sorted(spans.begin(), spans.end());
  };
  // Elements come in order; whether a comment lies inside one is a search
  // for the last element starting at or before it.
  const auto inside_element = [&](const Token& token) {
    list_spans();
    if (!spans_sorted) {
      return std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
        return span.first <= token.start_index() && token.end_index() <= span.second;
      });
    }
    // Finds the first element that starts after the comment, then walks back, stopping at the
    // first element that ends at or before the comment starts. For example, with spans (0,10) and
    // (12,40) and a comment at 20..25, the search lands past (12,40), and that span holds the
    // comment.
    auto it = std::upper_bound(spans.begin(), spans.end(), token.start_index(),
                               [](size_t position, const auto& span) { return position < span.first; });
    for (; it != spans.begin();) {
      --it;
      if (it->first <= token.start_index() && token.end_index() <= it->second) return true;
      if (it->second <= token.start_index()) break;
    }
    return false;
  };
  // Remembers each comment by span and text, so a comment listed twice among the document's
  // comments is added only once.
  std::set<std::tuple<size_t, size_t, std::string_view>> taken;
  // The index is sorted by start, so this body's comments form a contiguous run that begins at the
  // first comment starting at or after `start`.
  auto first = std::lower_bound(
      document_comments.begin(), document_comments.end(), start,
      [](const Comment* c, size_t position) { return c->token.start_index() < position; });
  for (auto it = first; it != document_comments.end() && (*it)->token.start_index() <= end; ++it) {
    const Token& token = (*it)->token;
    // Only template comments, which begin with "{#", become body items, and only when they lie
    // wholly within the body.
    if (!token.content().starts_with("{#") || token.start_index() < start ||
        token.end_index() > end)
      continue;
    // A comment within an element's span is left to that element, for example to the body of a
    // nested node.
    if (inside_element(token) ||
        !taken.insert({token.start_index(), token.end_index(), token.content()}).second) {
      continue;
    }
    if (auto ok = check_token(source, "template comment", token); !ok) return std::unexpected(ok.error());
    // Comments take the next indices after the elements, so they first sit at the end of the list
    // until plan_gaps sorts them into place.
    PendingItem item{token.start_index(),
                     token.end_index(),
                     {ProjectionEdge::None, ProjectionEdge::None},
                     index++};
    item.comment = &token;
    items.push_back(item);
    // Called in the same order as the items are appended, so the caller's list stays aligned with
    // the indices given here.
    add(token);
  }
  return {};
}

// Orders the items of the body [start, end) of `source`, checks that they
// neither overlap nor leave anything but whitespace between them, and
// decides each gap: one more than there are items.
std::expected<void, ProjectionError> plan_gaps(std::string_view source, std::vector<PendingItem>& items,
                                               size_t start, size_t end,
                                               std::optional<ProjectionClass> enclosing_class,
                                               std::vector<GapDecision>& gaps) {
  const auto before = [](const PendingItem& a, const PendingItem& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  };
  // Stable, so items with the same span keep the order in which they were added.
  stable_order(items.begin(), items.end(), before);
  // The cursor starts at the body's start. An item before the body, one overlapping its
  // predecessor, or one running past the end fails at its own start: items 5..9 and 8..12 fail at
  // 8.
  size_t cursor = start;
  for (const PendingItem& item : items) {
    if (item.start < cursor || item.end > end) return std::unexpected(ProjectionError::body_order(item.start));
    cursor = item.end;
  }
  // The body counts as inline when an item with a leading edge has an inline edge on either side;
  // decide_gap then keeps every gap exact.
  const bool has_inline_item = std::any_of(items.begin(), items.end(), [](const PendingItem& item) {
    return item.edges.leading != ProjectionEdge::None &&
           (item.edges.leading == ProjectionEdge::Inline || item.edges.trailing == ProjectionEdge::Inline);
  });

  // The edge on each side of gap k: the trailing edge of the last item
  // before it with both edges, the leading edge of the first after it with
  // one; found once in each direction.
  for (size_t k = items.size(); k-- > 0;) {
    // Walking backward, each item takes the nearest leading edge at or after it, so a run of
    // edgeless comments takes the edge of the item that follows them. Leading edges Block, None,
    // Inline give next_leading Block, Inline, Inline.
    const ProjectionEdge after = k + 1 < items.size() ? items[k + 1].next_leading : ProjectionEdge::None;
    items[k].next_leading = items[k].edges.leading != ProjectionEdge::None ? items[k].edges.leading : after;
  }
  ProjectionEdge left = ProjectionEdge::None;
  gaps.clear();
  gaps.reserve(items.size() + 1);
  for (size_t k = 0; k <= items.size(); ++k) {
    // The left edge changes only past an item with both edges, so an edgeless item keeps the edge
    // of the last fully edged item before it; before any such item the left edge is None.
    if (k > 0 && items[k - 1].edges.leading != ProjectionEdge::None &&
        items[k - 1].edges.trailing != ProjectionEdge::None) {
      left = items[k - 1].edges.trailing;
    }
    const size_t gap_start = k == 0 ? start : items[k - 1].end;
    const size_t gap_end = k < items.size() ? items[k].start : end;
    // Items that touch leave an empty gap, which is still valid and still decided.
    if (!is_valid_span(source, gap_start, gap_end)) {
      return std::unexpected(ProjectionError::invalid_span("body gap", gap_start, gap_end, source.size()));
    }
    const std::string_view gap = source.substr(gap_start, gap_end - gap_start);
    // Anything other than HTML whitespace between items is source that no item claimed, and it
    // fails the projection.
    if (!all_html_space(gap)) return std::unexpected(ProjectionError::unclaimed_gap(gap_start, gap_end));
    // The last gap has no item after it, so its right edge is None.
    const ProjectionEdge right = k < items.size() ? items[k].next_leading : ProjectionEdge::None;
    gaps.push_back(decide_gap(enclosing_class, left, right, has_inline_item, gap));
  }
  return {};
}

// The layout edges of the body's elements, one per element.
std::vector<ProjectionEdges> body_edges(const ProjectionServices& services,
                                        const syntax_tree::List<TemplateElement>& elements,
                                        std::optional<std::string_view> enclosing_name) {
  // The services may return fewer or more edges than there are elements; resizing pads with
  // default edges or drops the extras, so indexing by element stays in range.
  std::vector<ProjectionEdges> edges = services.analyze_layout(elements, enclosing_name);
  edges.resize(elements.size());
  return edges;
}

std::expected<BodyProjection, ProjectionError> project_indexed_body(
    const ProjectionServices& services, std::string_view source,
    const syntax_tree::List<TemplateElement>& elements, size_t start, size_t end,
    std::optional<ProjectionClass> enclosing_class, std::optional<std::string_view> enclosing_name,
    const CommentIndex& document_comments) {
  // The body span is checked only as a range, with no content to match.
  if (auto ok = check_projection_span(source, "body", start, end, std::nullopt); !ok) {
    return std::unexpected(ok.error());
  }
  const std::vector<ProjectionEdges> edges = body_edges(services, elements, enclosing_name);

  // The items go to the body as they are built; `items` orders them.
  BodyProjection body;
  body.items.reserve(elements.size());
  std::vector<PendingItem> items;
  items.reserve(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    auto item = project_element(services, source, elements[i], document_comments);
    if (!item) return std::unexpected(std::move(item.error()));
    // Whitespace-only text produces no item and takes no index; `index` is a position in
    // body.items, not in `elements`.
    if (*item) {
      const auto [item_start, item_end] = element_span(elements[i]);
      items.push_back({item_start, item_end, edges[i], body.items.size()});
      body.items.push_back(std::move(**item));
    }
  }
  // Template comments are appended after the elements, both to `items` and, through the callback,
  // to body.items, which keeps the indices aligned.
  auto comments =
      add_body_comments(source, elements, start, end, document_comments, items, body.items.size(),
                        [&](const Token& token) {
                          body.items.push_back(TemplateCommentItem{std::string(token.content())});
                        });
  if (!comments) return std::unexpected(std::move(comments.error()));
  std::vector<GapDecision> gaps;
  // Sorts `items` by span, so the gaps are decided in source order.
  if (auto planned = plan_gaps(source, items, start, end, enclosing_class, gaps); !planned) {
    return std::unexpected(std::move(planned.error()));
  }
  body.gaps.reserve(gaps.size());
  for (const GapDecision& gap : gaps) {
    if (gap.structural) body.gaps.emplace_back(StructuralGap{});
    else body.gaps.emplace_back(ExactText{std::string(gap.text)});
  }
  // Checks whether sorting moved any item; if none moved, body.items already lines up with `items`
  // and no copy is made.
  bool in_order = true;
  for (size_t k = 0; k < items.size(); ++k) in_order = in_order && items[k].index == k;
  if (!in_order) {
    std::vector<BodyItemProjection> ordered;
    ordered.reserve(items.size());
    // Each item's index picks its projection out of the build order, moving it into source order.
    for (const PendingItem& item : items) ordered.push_back(std::move(body.items[item.index]));
    body.items = std::move(ordered);
  }
  return body;
}

// A body's items in order and its gaps, as project_indexed_body finds them,
// without projecting the items.
struct BodyPlan {
  std::vector<PendingItem> items;
  std::vector<GapDecision> gaps;
};

// The plans of the bodies being compared, handed back when a comparison is
// done so that the next body reuses their lists.
class PlanPool {
 public:
  // Hands out a plan whose lists are empty but keep their capacity from earlier bodies.
  BodyPlan take() {
    if (free_.empty()) return {};
    BodyPlan plan = std::move(free_.back());
    free_.pop_back();
    plan.items.clear();
    plan.gaps.clear();
    return plan;
  }
  // The pool grows to the largest number of plans held at once, which is two for each level of
  // nested bodies being compared.
  void give(BodyPlan plan) { free_.push_back(std::move(plan)); }

 private:
  std::vector<BodyPlan> free_;
};

// One side of a lockstep comparison: a body and what projects it.
struct BodySide {
  const ProjectionServices& services;
  std::string_view source;
  const syntax_tree::List<TemplateElement>& elements;
  size_t start;
  size_t end;
  std::optional<ProjectionClass> enclosing_class;
  std::optional<std::string_view> enclosing_name;
  const CommentIndex& comments;
  PlanPool& pool;  // shared by both sides
};

// Plans the body of `side` into `plan`; false when a check fails.
bool plan_body(const BodySide& side, BodyPlan& plan) {
  // An invalid span makes the plan fail; unlike project_indexed_body, no error is kept, only
  // false.
  if (!is_valid_span(side.source, side.start, side.end)) return false;
  // The kept records when there are, else the edges asked for.
  const std::vector<LayoutRecord>* records =
      side.services.layouts ? &side.services.layouts->records(side.elements, side.enclosing_name)
                            : nullptr;
  // Edges are asked from the services only when no kept layout records exist.
  std::vector<ProjectionEdges> asked;
  if (!records) asked = body_edges(side.services, side.elements, side.enclosing_name);
  const auto edges_of = [&](size_t i) {
    if (!records) return asked[i];
    // Records shorter than the element list give default edges to the remaining elements, as the
    // resizing in body_edges does.
    return i < records->size() ? projection_edges_of((*records)[i]) : ProjectionEdges{};
  };
  plan.items.reserve(side.elements.size());
  for (size_t i = 0; i < side.elements.size(); ++i) {
    const TemplateElement& element = side.elements[i];
    if (const auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
      // Every text is checked here, since a whitespace-only text is dropped and any other text is
      // compared by content alone; other elements are checked when items_equal reaches them.
      if (!check_element_token(side.services, side.source, "text", text->token)) return false;
      if (all_html_space(text->token.content())) continue;
    }
    const auto [item_start, item_end] = element_span(element);
    PendingItem item{item_start, item_end, edges_of(i), plan.items.size()};
    item.element = &element;
    plan.items.push_back(item);
  }
  // The callback does nothing here, because a plan reaches its comments through each item's
  // `comment` pointer.
  if (!add_body_comments(side.source, side.elements, side.start, side.end, side.comments, plan.items,
                         plan.items.size(), [](const Token&) {})) {
    return false;
  }
  return plan_gaps(side.source, plan.items, side.start, side.end, side.enclosing_class, plan.gaps)
      .has_value();
}

bool bodies_equal(const BodySide& a, const BodySide& b);

bool expressions_equal(const BodySide& a, const syntax_tree::Expr& x, const BodySide& b,
                       const syntax_tree::Expr& y) {
  // Both sides' tokens are checked first, so the answer is false whenever either projection would
  // fail a check.
  for (const auto& [side, expr] : {std::pair{&a, &x}, std::pair{&b, &y}}) {
    if (!check_element_token(side->services, side->source, "expression", expr->token) ||
        !check_element_token(side->services, side->source, "expression value", expr->value)) {
      return false;
    }
  }
  // Projected even when the texts match, so that a text which fails to project gives false instead
  // of equal.
  auto one = project_python_expression_one_line(x.value.content(), "template expression");
  if (!one) return false;
  // The same text projects the same way.
  if (x.value.content() == y.value.content()) return true;
  auto other = project_python_expression_one_line(y.value.content(), "template expression");
  return other && *one == *other;
}

bool attributes_equal(const BodySide& a, std::string_view tag_a, const HtmlAttr& x, const BodySide& b,
                      std::string_view tag_b, const HtmlAttr& y) {
  // Key, kind and quote character enter the projection unchanged, so they are compared directly.
  if (!attribute_tokens_ok(a.services, a.source, x) || !attribute_tokens_ok(b.services, b.source, y) ||
      x.key.content() != y.key.content() || x.kind != y.kind || x.quote_char != y.quote_char ||
      x.inner_value.has_value() != y.inner_value.has_value()) {
    return false;
  }
  if (!x.inner_value) return true;
  // Each side takes its shape from its own tag name, since the same key can project differently
  // under different tags, as each does under d-for.
  const AttrValueShape shape = attr_value_shape(tag_a, x);
  const AttrValueShape shape_b = attr_value_shape(tag_b, y);
  const bool same_text = x.inner_value->content() == y.inner_value->content();
  // A plain value projects as its text.
  if (shape == AttrValueShape::Exact && shape_b == AttrValueShape::Exact) return same_text;
  // The tokens were checked above and the keys, kinds and quotes agree:
  // the attributes project alike when their values do.
  auto one = project_attribute_value(a.services, x, shape);
  if (!one) return false;
  // A Python value or a fragment is read from its text alone: the same text
  // in the same shape projects the same way.
  if (same_text && shape != AttrValueShape::FillData && shape_b == shape) return true;
  // Fill data is read from the parsed pattern rather than from the text, so it is always projected
  // on both sides and compared.
  auto other = project_attribute_value(b.services, y, shape_b);
  return other && *one == *other;
}

bool start_tags_equal(const BodySide& a, const HtmlStartTag& x, const BodySide& b, const HtmlStartTag& y) {
  // When either side has comments or attributes out of source order, the item order needs sorting,
  // so both tags are projected in full and compared.
  if (!attrs_only(x) || !attrs_only(y)) {
    auto tag_a = project_start_tag(a.services, a.source, x);
    if (!tag_a) return false;
    auto tag_b = project_start_tag(b.services, b.source, y);
    return tag_b && *tag_a == *tag_b;
  }
  if (!check_element_token(a.services, a.source, "start tag", x.token) ||
      !check_element_token(a.services, a.source, "start tag name", x.name) ||
      !check_element_token(b.services, b.source, "start tag", y.token) ||
      !check_element_token(b.services, b.source, "start tag name", y.name) ||
      x.name.content() != y.name.content() || x.is_self_closing != y.is_self_closing ||
      x.attrs.size() != y.attrs.size()) {
    return false;
  }
  // Under attrs_only the item order is the sequence of keys, so comparing attributes pairwise in
  // list order also compares the item order.
  for (size_t i = 0; i < x.attrs.size(); ++i) {
    if (!attributes_equal(a, x.name.content(), x.attrs[i], b, y.name.content(), y.attrs[i]))
      return false;
  }
  return true;
}

bool nodes_equal(const BodySide& a, const syntax_tree::Node& x, const BodySide& b, const syntax_tree::Node& y) {
  if (!start_tags_equal(a, x.start_tag(), b, y.start_tag())) return false;
  const auto* body_a = std::get_if<syntax_tree::Node::WithBody>(&x.variant);
  const auto* body_b = std::get_if<syntax_tree::Node::WithBody>(&y.variant);
  // A node with a body never equals one without; two nodes without bodies are equal once their
  // start tags are.
  if (!body_a || !body_b) return !body_a && !body_b;
  auto comments_a = check_end_tag(a.services, a.source, body_a->end_tag);
  auto comments_b = check_end_tag(b.services, b.source, body_b->end_tag);
  // End tags compare by name, by exact source, and by their comments' texts in source order, as
  // EndTagProjection holds them.
  if (!comments_a || !comments_b || comments_a->size() != comments_b->size() ||
      body_a->end_tag.name.content() != body_b->end_tag.name.content() ||
      body_a->end_tag.token.content() != body_b->end_tag.token.content()) {
    return false;
  }
  for (size_t i = 0; i < comments_a->size(); ++i) {
    if ((*comments_a)[i]->token.content() != (*comments_b)[i]->token.content()) return false;
  }
  // The nested side is built like the call in project_element: the span between the tags, the
  // tag's layout class and name, and the same comment index and pool.
  const auto inner = [](const BodySide& side, const syntax_tree::Node::WithBody& node) {
    const std::string_view name = node.start_tag.name.content();
    return BodySide{side.services,
                    side.source,
                    node.body.elements,
                    node.start_tag.token.end_index(),
                    node.end_tag.token.start_index(),
                    side.services.tag_layout_class(name),
                    name,
                    side.comments,
                    side.pool};
  };
  return bodies_equal(inner(a, *body_a), inner(b, *body_b));
}

bool items_equal(const BodySide& a, const PendingItem& x, const BodySide& b, const PendingItem& y) {
  // A comment item equals only another comment item with the same text.
  if (x.comment || y.comment)
    return x.comment && y.comment && x.comment->content() == y.comment->content();
  const auto& ex = x.element->variant;
  const auto& ey = y.element->variant;
  // Different element kinds never match; once the kinds agree, the casts on the other side are
  // known to hold.
  if (ex.index() != ey.index()) return false;
  if (const auto* text = std::get_if<syntax_tree::Text>(&ex)) {
    return text->token.content() == std::get<syntax_tree::Text>(ey).token.content();
  }
  if (const auto* expr = x.element->expr()) {
    return expressions_equal(a, *expr, b, *y.element->expr());
  }
  return nodes_equal(a, *x.element->node(), b, *y.element->node());
}

bool planned_bodies_equal(const BodySide& a, const BodyPlan& plan_a, const BodySide& b,
                          const BodyPlan& plan_b) {
  // Each successful plan holds one more gap than items, so equal item counts give equal gap
  // counts. Gaps are compared first because they need no projection.
  if (plan_a.items.size() != plan_b.items.size()) return false;
  for (size_t k = 0; k < plan_a.gaps.size(); ++k) {
    const GapDecision& x = plan_a.gaps[k];
    const GapDecision& y = plan_b.gaps[k];
    // Structural gaps match whatever their whitespace; exact gaps need the same bytes.
    if (x.structural != y.structural || (!x.structural && x.text != y.text)) return false;
  }
  for (size_t k = 0; k < plan_a.items.size(); ++k) {
    if (!items_equal(a, plan_a.items[k], b, plan_b.items[k])) return false;
  }
  return true;
}

bool bodies_equal(const BodySide& a, const BodySide& b) {
  // Both plans come from the shared pool; nested comparisons inside items_equal take further plans
  // while these two are held.
  BodyPlan plan_a = a.pool.take();
  BodyPlan plan_b = a.pool.take();
  // Short-circuits on a failed plan or the first difference, and the plans go back to the pool
  // either way.
  const bool equal = plan_body(a, plan_a) && plan_body(b, plan_b) && planned_bodies_equal(a, plan_a, b, plan_b);
  a.pool.give(std::move(plan_a));
  a.pool.give(std::move(plan_b));
  return equal;
}

// Stable, so comments with the same start keep their document order.
CommentIndex index_comments(const syntax_tree::List<Comment>& document_comments) {
  CommentIndex index;
  index.reserve(document_comments.size());
  for (const Comment& comment : document_comments) index.push_back(&comment);
  stable_order(index.begin(), index.end(), [](const Comment* a, const Comment* b) {
    return a->token.start_index() < b->token.start_index();
  });
  return index;
}

}  // namespace

// Builds the comment index once for this call; nested bodies reuse it through
// project_indexed_body.
std::expected<BodyProjection, ProjectionError> project_body(
    const ProjectionServices& services, std::string_view source,
    const syntax_tree::List<TemplateElement>& elements, size_t start, size_t end,
    std::optional<ProjectionClass> enclosing_class, std::optional<std::string_view> enclosing_name,
    const syntax_tree::List<Comment>& document_comments) {
  return project_indexed_body(services, source, elements, start, end, enclosing_class, enclosing_name,
                              index_comments(document_comments));
}

// Compares two whole documents, each from byte 0 to the end of its source, with no enclosing class
// or name; any failed check on either side gives false.
bool document_bodies_project_equal(const ProjectionServices& services_a, std::string_view source_a,
                                   const syntax_tree::List<TemplateElement>& elements_a,
                                   const syntax_tree::List<Comment>& comments_a,
                                   const ProjectionServices& services_b, std::string_view source_b,
                                   const syntax_tree::List<TemplateElement>& elements_b,
                                   const syntax_tree::List<Comment>& comments_b) {
  const CommentIndex index_a = index_comments(comments_a);
  const CommentIndex index_b = index_comments(comments_b);
  // One pool serves both sides and every nested level of the comparison.
  PlanPool pool;
  return bodies_equal(
      BodySide{services_a, source_a, elements_a, 0, source_a.size(), std::nullopt, std::nullopt, index_a, pool},
      BodySide{services_b, source_b, elements_b, 0, source_b.size(), std::nullopt, std::nullopt, index_b, pool});
}

}  // namespace dravo::formatter
