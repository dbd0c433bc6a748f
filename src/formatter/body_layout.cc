/*
 * Plans the formatting of one template body and everything nested in it, recording into a shared
 * SourceModel the edits to make: line breaks in gaps between items, rewritten template
 * expressions, start tag layout sites with their planned edits, protected ranges, embedded regions
 * and verbatim bodies. build_source_items checks the body's spans, applies suppression comments,
 * and decides for each gap whether it breaks (decide_gap, plan_body, plan_gaps). It then walks
 * each element with BodyWalk, which recurses into element bodies and attribute templates by
 * calling build_source_items again. Every edit is counted in one shared byte total against a bound
 * taken from the source size. When an OutputColumns tracker is present, each edit is announced to
 * it in walk order, so later items can ask where they will stand once earlier edits apply.
 */
#include "formatter/body_layout.h"

#include <algorithm>
#include <set>
#include <string>
#include <variant>

#include "formatter/clause_format.h"
#include "formatter/format_memo.h"
#include "formatter/layout.h"
#include "formatter/line_width.h"
#include "formatter/python_expression.h"
#include "formatter/source_scan.h"
#include "formatter/span_checks.h"
#include "formatter/stable_order.h"
#include "formatter/start_tag_layout.h"
#include "formatter/suppression_walk.h"
#include "formatter/text_util.h"
#include "template/parser.h"

namespace dravo::formatter {
namespace {

using syntax_tree::Comment;
using syntax_tree::Expr;
using syntax_tree::HtmlAttr;
using syntax_tree::HtmlStartTag;
using syntax_tree::Node;
using syntax_tree::TemplateElement;
using syntax_tree::Text;
using syntax_tree::Token;

// Added to a laid-out value's width to judge whether "{{ value }}" fits on one line.
constexpr size_t kExpressionDelimiters = 6;  // "{{ " and " }}"

using Result = std::expected<void, FormatError>;
// Evaluates the expression once and, on failure, returns its error from the enclosing function,
// which must return a std::expected. The do/while(false) makes it a single statement, so it can
// sit under an unbraced if, as in start_tag's attribute checks.
#define DRAVO_FORMAT_TRY(expr)                                           \
  do {                                                                   \
    auto dravo_format_result_ = (expr);                                  \
    if (!dravo_format_result_)                                           \
      return std::unexpected(std::move(dravo_format_result_).error());  \
  } while (false)

FormatError invariant(std::string message, uint32_t start, uint32_t end) {
  return FormatError::make(FormatErrorKind::Invariant, std::move(message), ByteRange{start, end});
}

// Turns offsets within a nested text into document offsets by adding that text's base.
Span shifted(Span span, uint32_t base) { return {span.start + base, span.end + base}; }

Span token_span(const Token& token) {
  return {static_cast<uint32_t>(token.start_index()), static_cast<uint32_t>(token.end_index())};
}

// Untouched is used only for verbatim parents, whose gaps are left exactly as written.
enum class GapDecision : uint8_t { Untouched = 0, Keep = 1, Break = 2 };

// One significant entry of a body, in document offsets.
struct BodyItem {
  // False for a body comment, whose index is then unused.
  bool is_element = false;
  size_t index = 0;
  Span span;
  EdgeClass lead = EdgeClass::Transparent;
  EdgeClass trail = EdgeClass::Transparent;
  // Set by plan_gaps: the lead of the first item from this one on that is
  // not transparent, and whether the gap before this item broke.
  std::optional<EdgeClass> next_lead;
  bool broken_before = false;
};

// Block and Document parents break a gap only at block edges. Between two items, both p and q must
// be Block. When only one side has an edge, one Block edge is enough, except in a Document whose
// gap is empty, so a document's first block written at offset 0 gets no leading break. For
// example, p=Block with q=Inline gives Keep, while no p, q=Block and an empty gap in a Block
// parent gives Break.
GapDecision decide_gap(TagLayoutClass parent, std::optional<EdgeClass> p,
                       std::optional<EdgeClass> q, bool gap_empty) {
  const auto block = [](std::optional<EdgeClass> e) { return e && *e == EdgeClass::Block; };
  switch (parent) {
    case TagLayoutClass::Verbatim:
      return GapDecision::Untouched;
    case TagLayoutClass::Inline:
      return GapDecision::Keep;
    case TagLayoutClass::Block:
    case TagLayoutClass::Document: {
      const bool document = parent == TagLayoutClass::Document;
      bool brk = false;
      if (p && q) {
        brk = block(p) && block(q);
      } else if (q) {
        brk = block(q) && !(document && gap_empty);
      } else if (p) {
        brk = block(p) && !(document && gap_empty);
      }
      return brk ? GapDecision::Break : GapDecision::Keep;
    }
  }
  // Reached only for a parent value outside the enumerators.
  return GapDecision::Keep;
}

// A position is blocked inside a range, and at its end unless the range is open there. For a
// closed range [10,20), 20 is blocked and 21 is not.
bool blocked(uint32_t position, const std::vector<ProtectedRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const ProtectedRange& r) {
    return (r.start <= position && position < r.end) || (position == r.end && !r.open_end);
  });
}

// True when one single range holds the whole span, with both ends counted as inside.
bool contained(Span span, const std::vector<ProtectedRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const ProtectedRange& r) {
    return r.start <= span.start && span.end <= r.end;
  });
}

// Whether the clause formatter could rewrite the attribute's value: loop
// clauses, fill bindings, expression values and keys. Tags with none of
// them need no visit.
bool may_hold_python(const HtmlAttr& attr) {
  if (!attr.inner_value) return false;
  if (attr.kind == syntax_tree::HtmlAttrKind::Expression) return true;
  // Keys are compared without regard to ASCII case.
  const std::string_view key = attr.key.content();
  return ascii_iequals(key, "d-for") || ascii_iequals(key, "#d-key") ||
         ascii_iequals(key, "each") || ascii_iequals(key, "data");
}

// --- elements ----------------------------------------------------------------

class BodyWalk {
 public:
  // Holds the context and the model by reference; both must outlive the walk.
  BodyWalk(const BodyContext& context, SourceModel& model) : ctx_(context), model_(model) {}

  Result check(const Token& token, std::string_view name) {
    return check_token_span(ctx_.outer, ctx_.nested, token, ctx_.base, name);
  }

  // `set_indent`: the indentation its broken lines go from when the body
  // sets it (`child_indent`, for the items of an attribute's template);
  // else its line's.
  Result expression(const Expr& expr, bool set_indent, uint32_t child_indent);
  // `place`: the element's column and the indentation from which what it
  // breaks over lines indents (the column when it starts its line).
  Result node(const Node& node, OutputColumns::Place place, bool nested_layout, bool enabled);

 private:
  Result start_tag(const Node& node, const HtmlStartTag& tag, OutputColumns::Place place,
                   bool enabled);
  Result attribute_template(const HtmlAttr& attr, uint32_t indent, bool enabled);
  Result body(const Node::WithBody& node, OutputColumns::Place place, bool nested_layout,
              bool enabled);
  void anticipate_start_tag(StartTagSite& site);
  // Counts `bytes` more of written edits against the bound.
  Result charge(size_t bytes);
  // Where a position stands once this pass's edits before it apply.
  std::expected<OutputColumns::Place, FormatError> output_place(uint32_t position);

  const BodyContext& ctx_;
  SourceModel& model_;
};

Result BodyWalk::charge(size_t bytes) {
  *ctx_.edit_bytes += bytes;
  const size_t bound = edit_bound(ctx_.outer.size());
  if (*ctx_.edit_bytes > bound) return std::unexpected(work_bound_error(bound));
  return {};
}

std::expected<OutputColumns::Place, FormatError> BodyWalk::output_place(uint32_t position) {
  // The column is measured in the source. With a tracker, it is mapped through the edits announced
  // so far, so the answer depends on walk order; without one, the source column and the line's
  // indentation are used as they stand.
  auto measured = ctx_.outer_index->column(position);
  if (!measured) return std::unexpected(std::move(measured).error());
  if (ctx_.output) return ctx_.output->place(position, *measured);
  return OutputColumns::Place{*measured, ctx_.outer_index->indentation(position)};
}

// A template expression is a piece of the layout (line_width.h): broken,
// it leaves "{{" where it stands, puts its value on lines two columns
// deeper than the indentation of its line and "}}" back at that
// indentation. It stays on one line when "{{ value }}" fits from that
// indentation, wherever along the line it stands and whatever follows it;
// otherwise, and when its author wrote it over lines, its value is laid out
// within the width of the lines it goes on.
Result BodyWalk::expression(const Expr& expr, bool set_indent, uint32_t child_indent) {
  DRAVO_FORMAT_TRY(check(expr.token, "expression"));
  DRAVO_FORMAT_TRY(check(expr.value, "expression value"));
  // Without expression formatting, the expression only has its spans checked.
  if (!ctx_.python) return {};
  const Span span = shifted(token_span(expr.token), ctx_.base);
  // An expression token is never empty: touching a range is overlapping it.
  if (span.start < span.end ? ctx_.overlaps->overlaps(span.start, span.end)
                            : span_touches_any(span.start, span.end, model_.protected_ranges)) {
    return {};
  }
  // Values that the expression layout keeps as written get no replacement and are not charged.
  if (leaves_python_expression_as_written(expr.value.content())) return {};
  uint32_t line_indent = child_indent;
  // An expression placed by the walk uses the child indent; any other uses the indentation its
  // line will have in the output.
  if (!set_indent) {
    auto place = output_place(span.start);
    if (!place) return std::unexpected(std::move(place).error());
    line_indent = place->indentation;
  }
  // Only the error that expression_suffix_width gives for a position that is not a character
  // boundary is used.
  if (!is_char_boundary(ctx_.outer, span.end)) {
    return std::unexpected(expression_suffix_width(ctx_.outer, span.end).error());
  }
  const PieceIndent piece(line_indent);
  // Its value is a piece of its own, on the lines of the block form.
  const PieceIndent value_lines = piece.nested();
  const std::string_view newline = ctx_.newline;
  // The value is laid out two columns deeper than the line, starting at offset 0 of that nested
  // piece, within the width left there.
  auto formatted = lay_out_python_expression(expr.value.content(), value_lines, 0,
                                             value_lines.width_after(0), newline);
  if (!formatted) return std::unexpected(std::move(formatted).error());
  // Written over lines, it is a block already.
  const bool block = has_line_break(expr.token.content()) ||
                     !piece.fits_laid_out(*formatted, kExpressionDelimiters);
  // The replacement covers the whole token, delimiters included, and is rendered from the piece's
  // column.
  model_.replacements.push_back(
      {render_template_expression(*formatted, piece.column(), newline, block), span.start, span.end});
  DRAVO_FORMAT_TRY(charge(model_.replacements.back().text.size()));
  // Announced, so that places measured later on this line or after it take the new text into
  // account.
  if (ctx_.output) ctx_.output->expect(span.start, span.end, model_.replacements.back().text);
  return {};
}

Result BodyWalk::start_tag(const Node& node, const HtmlStartTag& tag, OutputColumns::Place place,
                           bool enabled) {
  const uint32_t base = ctx_.base;
  DRAVO_FORMAT_TRY(check(tag.token, "start tag"));
  DRAVO_FORMAT_TRY(check(tag.name, "start tag name"));
  const Span tag_span = token_span(tag.token);
  // "/>" is two bytes and ">" one. The check below keeps the subtraction that follows from
  // wrapping around.
  const uint32_t delimiter_length = tag.is_self_closing ? 2 : 1;
  if (tag_span.end < delimiter_length) {
    return std::unexpected(invariant("start tag is shorter than its delimiter",
                                     tag_span.start + base, tag_span.end + base));
  }
  const uint32_t delimiter_start = tag_span.end - delimiter_length;
  // The delimiter text must agree with the parser's self-closing flag.
  if (!is_char_boundary(ctx_.nested, delimiter_start) ||
      ctx_.nested.substr(delimiter_start, delimiter_length) != (tag.is_self_closing ? "/>" : ">")) {
    return std::unexpected(invariant("start tag delimiter does not match its parser flag",
                                     delimiter_start + base, tag_span.end + base));
  }

  std::vector<StartTagLayoutItem> items;
  items.reserve(tag.attrs.size() + tag.comments.size());
  for (const HtmlAttr& attr : tag.attrs) {
    DRAVO_FORMAT_TRY(check(attr.token, "attribute"));
    DRAVO_FORMAT_TRY(check(attr.key, "attribute key"));
    if (attr.value) DRAVO_FORMAT_TRY(check(*attr.value, "attribute value"));
    if (attr.inner_value) DRAVO_FORMAT_TRY(check(*attr.inner_value, "attribute inner value"));
    const Span span = shifted(token_span(attr.token), base);
    if (attr.value) {
      items.push_back(ValuedAttribute{span, shifted(token_span(attr.key), base),
                                      shifted(token_span(*attr.value), base)});
    } else {
      items.push_back(BareAttribute{span});
    }
  }
  std::vector<const Comment*> comments;
  // A comment listed twice with the same start and end is taken once.
  std::set<std::pair<size_t, size_t>> seen;
  for (const Comment& comment : tag.comments) {
    DRAVO_FORMAT_TRY(check(comment.token, "start tag comment"));
    if (!seen.insert({comment.token.start_index(), comment.token.end_index()}).second) continue;
    comments.push_back(&comment);
    items.push_back(TagComment{shifted(token_span(comment.token), base)});
  }
  // The order is stable, so items with equal starts keep attributes ahead of comments.
  stable_order(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return item_span(a).start < item_span(b).start;
  });
  const Span name = shifted(token_span(tag.name), base);
  const Span delimiter{delimiter_start + base, tag_span.end + base};
  DRAVO_FORMAT_TRY(validate_start_tag_items(ctx_.outer, shifted(tag_span, base), name, delimiter,
                                            items));

  std::optional<Span> end_tag;
  if (const auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    // An end tag is attached to the site only when it starts right where the start tag ends, that
    // is, when the body is empty, as in "<p></p>".
    if (with_body->end_tag.token.start_index() == tag.token.end_index()) {
      end_tag = shifted(token_span(with_body->end_tag.token), base);
    }
  }

  // Without comments an enabled tag keeps every attribute enabled (an
  // empty list) and protects nothing.
  std::vector<bool> attr_enabled;
  if (!enabled || !comments.empty()) {
    auto suppressed =
        suppress_start_tag(tag, comments, delimiter_start, base, enabled, model_.protected_ranges);
    if (!suppressed) return std::unexpected(std::move(suppressed).error());
    // When filled, attr_enabled is indexed like tag.attrs.
    attr_enabled = std::move(*suppressed);
  }
  DRAVO_FORMAT_TRY(associate_start_tag_comments(model_, ctx_.nested, tag, comments, base));

  if (ctx_.layout) {
    const Span whole = shifted(tag_span, base);
    // planned_edits starts empty; anticipate_start_tag may fill it when a tracker is present.
    model_.sites.push_back({end_tag, std::move(items), whole.start, whole.end, name.start,
                            name.end, delimiter.start, delimiter.end, place.indentation,
                            std::nullopt});
    if (ctx_.output) anticipate_start_tag(model_.sites.back());
    if (const auto& planned = model_.sites.back().planned_edits) {
      // Planned edits count against the bound as soon as they are known.
      for (const SourceEdit& edit : *planned) DRAVO_FORMAT_TRY(charge(edit.text.size()));
    }
  }
  if (ctx_.python && std::any_of(tag.attrs.begin(), tag.attrs.end(), may_hold_python)) {
    const size_t before = model_.replacements.size();
    DRAVO_FORMAT_TRY(format_for_clause(ctx_.outer, base, tag, place.indentation,
                                       *ctx_.overlaps, model_.replacements, ctx_.newline));
    // Only the edits that format_for_clause appended in this call are announced and charged.
    for (size_t i = before; i < model_.replacements.size(); ++i) {
      const SourceEdit& edit = model_.replacements[i];
      if (ctx_.output) ctx_.output->expect(edit.start, edit.end, edit.text);
      DRAVO_FORMAT_TRY(charge(edit.text.size()));
    }
  }
  for (size_t i = 0; i < tag.attrs.size(); ++i) {
    const HtmlAttr& attr = tag.attrs[i];
    if (attr.kind != syntax_tree::HtmlAttrKind::Template || !attr.inner_value) continue;
    // An empty attr_enabled means every attribute is enabled.
    DRAVO_FORMAT_TRY(
        attribute_template(attr, place.indentation, attr_enabled.empty() || attr_enabled[i]));
  }
  return {};
}

// Announces the edits that the pass will make to lay out the tag. A site
// that the pass cannot lay out fails there; here it only moves no column.
void BodyWalk::anticipate_start_tag(StartTagSite& site) {
  std::vector<SourceEdit> edits;
  if (!lay_out_start_tag(ctx_.outer, model_.protected_ranges, ctx_.newline, site, edits)) return;
  for (const SourceEdit& edit : edits) ctx_.output->expect(edit.start, edit.end, edit.text);
  // Edits are kept on the site only when the model holds no protected ranges at this point of the
  // walk.
  if (model_.protected_ranges.empty()) site.planned_edits = std::move(edits);
}

Result BodyWalk::attribute_template(const HtmlAttr& attr, uint32_t indent, bool enabled) {
  const FragmentValue fragment = split_fragment_value(attr.inner_value->content());
  const auto parsed = parse_fragment_for_formatting(fragment.content);
  const FormatMemo::Tree& tree = *parsed;
  if (!tree) return std::unexpected(nested_template_error(tree.error().display_text()));
  const std::vector<const Comment*> comments = sorted_comments(tree->comments);
  BodyContext nested = ctx_;
  nested.layouts = nullptr;  // the fragment is a tree of its own
  // Items start 4 columns past the tag's indentation inside a fragment and 2 columns past it
  // otherwise; a fragment's closing goes at +2. At indentation 8, a fragment's items go at column
  // 12 and its closing at 10.
  nested.explicit_column = indent + (fragment.is_fragment ? 4 : 2);
  nested.closing_column =
      fragment.is_fragment ? std::optional<uint32_t>(indent + 2) : std::nullopt;
  nested.nested = fragment.content;
  nested.comments = &comments;
  // The fragment's document offset is the attribute's base, plus where its inner value starts,
  // plus the offset of the content within that value.
  nested.base = ctx_.base + static_cast<uint32_t>(attr.inner_value->start_index()) + fragment.offset;
  auto done = build_source_items(nested, tree->elements, 0,
                                 static_cast<uint32_t>(fragment.content.size()), ParentInfo{},
                                 enabled, model_);
  if (!done) return std::unexpected(std::move(done).error());
  return {};
}

Result BodyWalk::body(const Node::WithBody& node, OutputColumns::Place place, bool nested_layout,
                      bool enabled) {
  const uint32_t base = ctx_.base;
  DRAVO_FORMAT_TRY(check(node.end_tag.token, "end tag"));
  DRAVO_FORMAT_TRY(check(node.end_tag.name, "end tag name"));
  // End tag comments are associated before the body is walked, each as lying in the end tag.
  DRAVO_FORMAT_TRY(register_end_tag_comments(
      node.end_tag, base,
      [this](const Comment& comment, uint32_t offset, Span owner, Span name) {
        return associate_comment(model_, comment, offset, CommentAssociation::InEndTag, owner,
                                 name);
      }));
  const std::string_view name = node.start_tag.name.content();
  // The body runs from the end of the start tag to the start of the end tag, in offsets of the
  // nested text.
  const auto start = static_cast<uint32_t>(node.start_tag.token.end_index());
  const auto end = static_cast<uint32_t>(node.end_tag.token.start_index());
  if (auto region = classify_embedded_region(name, node.start_tag.attrs)) {
    // The embedded region records whether any template expression appears among the body's direct
    // elements.
    const bool has_expression =
        std::any_of(node.body.elements.begin(), node.body.elements.end(),
                    [](const TemplateElement& e) { return e.expr() != nullptr; });
    model_.embedded.push_back(
        {start + base, end + base, place.indentation, region->language, region->kind,
         has_expression});
  }
  const bool verbatim = tag_layout_class(name) == TagLayoutClass::Verbatim;
  if (verbatim) {
    if (!is_valid_span(ctx_.nested, start, end)) {
      return std::unexpected(verbatim_body_error(start + base, end + base));
    }
    model_.verbatim_bodies.emplace_back(ctx_.nested.substr(start, end - start));
  }
  BodyContext inner = ctx_;
  // A verbatim body is copied whole, and neither layout nor expression formatting reaches inside
  // it.
  inner.layout = ctx_.layout && nested_layout && !verbatim;
  inner.python = ctx_.python && !verbatim;
  auto final_state =
      build_source_items(inner, node.body.elements, start, end,
                         ParentInfo{name, place.indentation}, enabled, model_);
  if (!final_state) return std::unexpected(std::move(final_state).error());
  // Comments in the end tag are scanned with the suppression state left at the end of the body.
  return scan_end_tag_comments(node.end_tag, base, *final_state, model_.protected_ranges);
}

Result BodyWalk::node(const Node& node, OutputColumns::Place place, bool nested_layout,
                      bool enabled) {
  // The start tag goes first, so its announced edits are known before places inside the body are
  // measured.
  DRAVO_FORMAT_TRY(start_tag(node, node.start_tag(), place, enabled));
  if (const auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    return body(*with_body, place, nested_layout, enabled);
  }
  return {};
}

}  // namespace

std::vector<const Comment*> sorted_comments(const syntax_tree::List<Comment>& comments) {
  std::vector<const Comment*> sorted;
  sorted.reserve(comments.size());
  for (const Comment& comment : comments) sorted.push_back(&comment);
  // A stable sort: comments with equal starts keep their list order.
  stable_order(sorted.begin(), sorted.end(), [](const Comment* a, const Comment* b) {
    return a->token.start_index() < b->token.start_index();
  });
  return sorted;
}

namespace {

// The body's range and every element's span lie on character boundaries.
Result check_body_spans(const BodyContext& ctx, const syntax_tree::List<TemplateElement>& body,
                        uint32_t start, uint32_t end) {
  if (!is_valid_span(ctx.nested, start, end)) {
    return std::unexpected(invariant("template body span is not valid UTF-8 source",
                                     start + ctx.base, end + ctx.base));
  }
  for (const TemplateElement& element : body) {
    const Span span = element_span(element);
    if (!is_valid_span(ctx.nested, span.start, span.end)) {
      return std::unexpected(invariant("template element span is not valid UTF-8 source",
                                       span.start + ctx.base, span.end + ctx.base));
    }
  }
  return {};
}

// Every element but blank text, and every body comment, in order.
std::expected<std::vector<BodyItem>, FormatError> collect_body_items(
    const BodyContext& ctx, const syntax_tree::List<TemplateElement>& body,
    const std::vector<LayoutRecord>& records, const std::vector<const Comment*>& body_comments,
    Span body_span) {
  std::vector<BodyItem> items;
  items.reserve(body.size() + body_comments.size());
  for (size_t i = 0; i < body.size(); ++i) {
    // Text that is only HTML whitespace forms gaps, not items.
    if (const auto* text = std::get_if<Text>(&body[i].variant); text && all_html_space(text->token.content())) {
      continue;
    }
    // records has one entry per body element, so the element's index selects its edges.
    items.push_back({true, i, shifted(element_span(body[i]), ctx.base), records[i].lead,
                     records[i].trail, std::nullopt, false});
  }
  for (const Comment* comment : body_comments) {
    // Comments have transparent edges: they never decide a gap.
    items.push_back({false, 0, shifted(token_span(comment->token), ctx.base), EdgeClass::Transparent,
                     EdgeClass::Transparent, std::nullopt, false});
  }
  // Sorted by start and then by end, so an empty item comes before a longer one that starts at the
  // same place.
  stable_order(items.begin(), items.end(), [](const BodyItem& a, const BodyItem& b) {
    return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
  });
  uint32_t previous = body_span.start;
  for (const BodyItem& item : items) {
    // Each item must start at or after the previous item's end and end within the body, so that
    // the gaps between items are well formed.
    if (item.span.start < previous || item.span.end > body_span.end) {
      return std::unexpected(invariant("body items overlap or lie outside their body",
                                       item.span.start, item.span.end));
    }
    if (!is_valid_span(ctx.outer, item.span.start, item.span.end)) {
      return std::unexpected(
          invariant("body item is not valid UTF-8 source", item.span.start, item.span.end));
    }
    previous = item.span.end;
  }
  return items;
}

// A body is block only if no record whose lead is not transparent has an inline edge, and no
// control tag has an edge other than Block.
bool is_block_body(const std::vector<LayoutRecord>& records) {
  return std::none_of(records.begin(), records.end(), [](const LayoutRecord& record) {
    const bool inline_edge = record.lead != EdgeClass::Transparent &&
                             (record.lead == EdgeClass::Inline || record.trail == EdgeClass::Inline);
    const bool open_control = record.is_control_tag && (record.lead != EdgeClass::Block ||
                                                        record.trail != EdgeClass::Block);
    return inline_edge || open_control;
  });
}

// How one body is laid out.
struct BodyPlan {
  TagLayoutClass parent_class = TagLayoutClass::Document;
  // Whether breaks found in gaps may be recorded at all.
  bool layout_active = false;
  // Also set when the body has no significant item.
  bool any_unprotected = false;  // some significant item lies outside every protected range
  uint32_t child_indent = 0;
  uint32_t closing_indent = 0;
};

BodyPlan plan_body(const BodyContext& ctx, const ParentInfo& parent,
                   const std::vector<LayoutRecord>& records, const std::vector<BodyItem>& items,
                   Span body_span, const std::vector<ProtectedRange>& protect) {
  BodyPlan plan;
  plan.parent_class = parent.name ? tag_layout_class(*parent.name) : TagLayoutClass::Document;
  // The protected ranges are scanned only when layout could apply.
  if (ctx.layout && is_block_body(records)) {
    bool has_significant = false;
    for (const BodyItem& item : items) {
      if (item.lead == EdgeClass::Transparent) continue;
      has_significant = true;
      if (!contained(item.span, protect)) {
        plan.any_unprotected = true;
        break;
      }
    }
    plan.any_unprotected = plan.any_unprotected || !has_significant;
    // A body whose items are all protected is still laid out if neither of its ends is blocked.
    plan.layout_active = plan.any_unprotected ||
                         (!blocked(body_span.start, protect) && !blocked(body_span.end, protect));
  }
  // The child indent is the parent's indentation plus one step; else an attribute template's
  // explicit column; else the source column of the first item; else 0.
  if (parent.name) {
    plan.child_indent = parent.indent + static_cast<uint32_t>(kIndentStep);
  } else if (ctx.explicit_column) {
    plan.child_indent = *ctx.explicit_column;
  } else if (!items.empty()) {
    plan.child_indent = ctx.outer_index->column(items.front().span.start).value_or(0);
  }
  // The closing indent is the parent's indentation; else the fragment's closing column; else the
  // child indent.
  plan.closing_indent = parent.name ? parent.indent : ctx.closing_column.value_or(plan.child_indent);
  return plan;
}

// Checks every gap between items and records a layout position for each
// gap that breaks; marks each item whose gap before it broke.
Result plan_gaps(const BodyContext& ctx, std::vector<BodyItem>& items, Span body_span,
                 const BodyPlan& plan, SourceModel& model) {
  // q of gap g: the lead of the first item at or after g that is not
  // transparent; none after the last item.
  for (size_t g = items.size(); g-- > 0;) {
    // Walks backwards so that each item inherits the next lead from the item after it. Leads
    // [Transparent, Block, Inline] give next leads [Block, Block, Inline].
    items[g].next_lead = items[g].lead != EdgeClass::Transparent
                             ? std::optional<EdgeClass>(items[g].lead)
                             : (g + 1 < items.size() ? items[g + 1].next_lead : std::nullopt);
  }
  std::optional<EdgeClass> p;  // the trail of the last item before the gap with both edges
  // There are items.size()+1 gaps: one before the first item, one between each pair, and one after
  // the last.
  for (size_t g = 0; g <= items.size(); ++g) {
    // p moves forward only past items whose edges are both not transparent, so comments and
    // transparent elements do not reset it.
    if (g > 0 && items[g - 1].lead != EdgeClass::Transparent &&
        items[g - 1].trail != EdgeClass::Transparent) {
      p = items[g - 1].trail;
    }
    const uint32_t gap_start = g == 0 ? body_span.start : items[g - 1].span.end;
    const uint32_t gap_end = g == items.size() ? body_span.end : items[g].span.start;
    if (!is_valid_span(ctx.outer, gap_start, gap_end)) {
      return std::unexpected(
          invariant("structural body gap is not valid UTF-8 source", gap_start, gap_end));
    }
    // Gaps must hold only whitespace, since a break replaces the gap's text.
    if (!all_html_space(ctx.outer.substr(gap_start, gap_end - gap_start))) {
      return std::unexpected(
          invariant("body gap contains non-whitespace source", gap_start, gap_end));
    }
    const bool last = g == items.size();
    const GapDecision decision = decide_gap(plan.parent_class, p,
                                            last ? std::nullopt : items[g].next_lead,
                                            gap_start == gap_end);
    // The first and last gaps may break whenever layout is active; gaps in between break only when
    // some item lies outside every protected range.
    if (decision == GapDecision::Break && plan.layout_active &&
        (g == 0 || last || plan.any_unprotected)) {
      // The last gap's break puts the closing tag at the closing indent.
      const uint32_t indent = last ? plan.closing_indent : plan.child_indent;
      model.layout_positions.push_back({gap_start, gap_end, indent});
      if (ctx.output) ctx.output->expect_break(gap_start, gap_end, indent);
      if (!last) items[g].broken_before = true;
    }
  }
  return {};
}

}  // namespace

std::expected<bool, FormatError> build_source_items(const BodyContext& ctx,
                                                    const syntax_tree::List<TemplateElement>& body,
                                                    uint32_t start, uint32_t end,
                                                    const ParentInfo& parent, bool enabled,
                                                    SourceModel& model) {
  // The outermost call creates the overlap index and the edit counter and calls itself again with
  // them. Nested calls receive copies of the context holding the same pointers, so they share
  // both.
  if (!ctx.overlaps || !ctx.edit_bytes) {
    ProtectedOverlaps overlaps(model.protected_ranges);
    size_t edit_bytes = 0;
    BodyContext indexed = ctx;
    if (!indexed.overlaps) indexed.overlaps = &overlaps;
    if (!indexed.edit_bytes) indexed.edit_bytes = &edit_bytes;
    return build_source_items(indexed, body, start, end, parent, enabled, model);
  }
  const uint32_t base = ctx.base;
  if (auto checked = check_body_spans(ctx, body, start, end); !checked) {
    return std::unexpected(std::move(checked).error());
  }
  const std::vector<const Comment*> body_comments =
      collect_scope_comments(body, *ctx.comments, start, end);
  auto suppression = suppress_body(ctx.nested, body, body_comments, start, end, base, enabled,
                                   model.protected_ranges);
  if (!suppression) return std::unexpected(std::move(suppression).error());
  if (auto done = associate_body_comments(model, ctx.nested, body, body_comments, {start, end}, base);
      !done) {
    return std::unexpected(std::move(done).error());
  }
  std::vector<LayoutRecord> own_records;
  // Records come from the cache when one is given; otherwise they are analyzed into own_records,
  // which lives until the end of this call.
  const std::vector<LayoutRecord>& records =
      ctx.layouts ? ctx.layouts->records(body, parent.name)
                  : (own_records = analyze_layout(body, parent.name));
  const Span body_span = shifted({start, end}, base);
  auto items = collect_body_items(ctx, body, records, body_comments, body_span);
  if (!items) return std::unexpected(std::move(items).error());
  const BodyPlan plan = plan_body(ctx, parent, records, *items, body_span, model.protected_ranges);
  if (auto planned = plan_gaps(ctx, *items, body_span, plan, model); !planned) {
    return std::unexpected(std::move(planned).error());
  }
  const uint32_t child_indent = plan.child_indent;
  const std::vector<BodyItem>& laid_out = *items;

  // 8. Columns and nested layout. An element after a break starts at the
  // child indent, and so does every item of an attribute's template, an
  // expression too; the others where they stand, asked for only when the
  // walk reaches them so that the edits before them are known. Where it
  // stands, an element's start tag breaks from the indentation of its line.
  std::vector<bool> at_child_indent(body.size(), !parent.name && ctx.explicit_column);
  for (size_t k = 0; k < laid_out.size(); ++k) {
    if (laid_out[k].is_element && laid_out[k].broken_before) at_child_indent[laid_out[k].index] = true;
  }
  const auto place_of = [&](size_t i) -> OutputColumns::Place {
    if (at_child_indent[i]) return {child_indent, child_indent};
    const uint32_t position = element_span(body[i]).start + base;
    auto measured = ctx.outer_index->column(position);
    // A position whose column cannot be measured falls back to the child indent.
    if (!measured) return {child_indent, child_indent};
    if (ctx.output) return ctx.output->place(position, *measured);
    return {*measured, ctx.outer_index->indentation(position)};
  };

  // 9. Elements.
  BodyWalk walk(ctx, model);
  for (size_t i = 0; i < body.size(); ++i) {
    const TemplateElement& element = body[i];
    if (const auto* text = std::get_if<Text>(&element.variant)) {
      if (auto done = walk.check(text->token, "text"); !done) {
        return std::unexpected(std::move(done).error());
      }
    } else if (const auto* expr = element.expr()) {
      if (auto done = walk.expression(*expr, at_child_indent[i], child_indent); !done) {
        return std::unexpected(std::move(done).error());
      }
    } else {
      const LayoutRecord& record = records[i];
      // A control tag with an edge other than Block does not lay out its own body.
      const bool nested_layout =
          !(record.is_control_tag &&
            (record.lead != EdgeClass::Block || record.trail != EdgeClass::Block));
      const OutputColumns::Place place = place_of(i);
      if (auto done = walk.node(*element.node(), place, nested_layout, suppression->enabled(i));
          !done) {
        return std::unexpected(std::move(done).error());
      }
    }
  }
  // Returns the suppression state at the body's end, for the enclosing end tag's comments.
  return suppression->final_enabled;
}

}  // namespace dravo::formatter
