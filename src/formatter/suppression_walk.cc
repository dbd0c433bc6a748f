/*
 * Applies the "fmt: off", "fmt: on" and "fmt: skip" comments of one scope, a template body or a
 * start tag, and files each comment's association in the SourceModel inventory. Elements or
 * attributes and comments are merged into one list sorted by span and walked in source order,
 * carrying the enabled state. A disabled stretch appends ProtectedRange entries, shifted by `base`
 * into outer offsets, and clears the matching enabled flags. collect_scope_comments picks a body's
 * own comments from a list sorted by start. suppress_body returns its final state so a caller can
 * carry it on.
 */
#include "formatter/suppression_walk.h"

#include <algorithm>
#include <set>
#include <variant>

#include "formatter/source_scan.h"
#include "formatter/span_checks.h"
#include "formatter/stable_order.h"
#include "formatter/suppression.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

using syntax_tree::Comment;
using syntax_tree::HtmlAttr;
using syntax_tree::Node;
using syntax_tree::TemplateElement;
using syntax_tree::Text;

Span token_span(const syntax_tree::Token& token) {
  return {static_cast<uint32_t>(token.start_index()), static_cast<uint32_t>(token.end_index())};
}

// Moves a span of the nested text to outer offsets, which model entries and error ranges take.
Span shifted(Span span, uint32_t base) { return {span.start + base, span.end + base}; }

// Toggle is an accepted "fmt: off" or "fmt: on"; Skip is "fmt: skip", which never changes the
// state; Other is any other comment, protected as text while disabled.
enum class CommentRole { Toggle, Skip, Other };

// Applies "fmt: off" and "fmt: on" to `enabled` and tells what the comment is.
std::expected<CommentRole, FormatError> read_directive(const Comment& comment, uint32_t base,
                                                       bool& enabled) {
  const std::string_view value = trim_white_space(comment.value.content());
  // Tested before the toggles, so "fmt: skip" is valid whether the state is enabled or not.
  if (value == "fmt: skip") return CommentRole::Skip;
  if (value != "fmt: off" && value != "fmt: on") return CommentRole::Other;
  auto next = apply_suppression_directive(comment, base, enabled);
  if (!next) return std::unexpected(std::move(next).error());
  // `enabled` changes only after the directive is accepted, so a failure leaves the caller's state
  // as it was.
  enabled = *next;
  return CommentRole::Toggle;
}

// Records [start, end) in outer offsets; open_end is set only for the targets of "fmt: skip".
void protect(std::vector<ProtectedRange>& out, uint32_t start, uint32_t end, uint32_t base,
             bool open_end = false) {
  out.push_back({start + base, end + base, open_end});
}

FormatError suppression_error(const char* message, const Comment& comment, uint32_t base) {
  const Span span = shifted(token_span(comment.token), base);
  return FormatError::make(FormatErrorKind::Suppression, message, ByteRange{span.start, span.end});
}

// One entry of a scope: an element (or attribute) index, or a comment.
struct Entry {
  // In the nested text's offsets, as the tokens give them.
  Span span;
  // Position in the element or attribute list whose enabled flag this entry sets; 0 and unused for
  // a comment.
  size_t index = 0;
  const Comment* comment = nullptr;  // null for an element or attribute
};

// Orders by start, then by end. The sort is stable and both walks push elements before comments,
// so an element and a comment with the same span keep the element first.
void sort_entries(std::vector<Entry>& entries) {
  stable_order(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
  });
}

// Whitespace-only text, which "fmt: skip" passes over when it looks for its target.
bool is_blank_text(const TemplateElement& element) {
  const auto* text = std::get_if<Text>(&element.variant);
  return text && all_html_space(text->token.content());
}

// The significant elements: those whose source holds something other than
// HTML whitespace.
std::vector<Span> significant_spans(const syntax_tree::List<TemplateElement>& elements,
                                    std::string_view nested) {
  // Inverted spans and spans running past `nested` are dropped rather than reported, so the substr
  // below stays in range.
  std::vector<Span> spans;
  spans.reserve(elements.size());
  for (const TemplateElement& element : elements) {
    const Span span = element_span(element);
    if (span.start <= span.end && span.end <= nested.size() &&
        !all_html_space(nested.substr(span.start, span.end - span.start))) {
      spans.push_back(span);
    }
  }
  return spans;
}

}  // namespace

// A node with a body runs from its start tag's first byte to its end tag's last; any other node is
// its start tag alone, and a text or expression element is its token.
Span element_span(const TemplateElement& element) {
  if (const auto* node = element.node()) {
    if (const auto* body = std::get_if<Node::WithBody>(&node->variant)) {
      return {static_cast<uint32_t>(body->start_tag.token.start_index()),
              static_cast<uint32_t>(body->end_tag.token.end_index())};
    }
    return token_span(node->start_tag().token);
  }
  if (const auto* text = std::get_if<Text>(&element.variant)) return token_span(text->token);
  return token_span(element.expr()->token);
}

// Looks the comment up by its outer span and comment_class, then overwrites its scope, target and
// association. A comment absent from the inventory is a verification failure, not an error in the
// template.
std::expected<void, FormatError> associate_comment(SourceModel& model, const Comment& comment,
                                                   uint32_t base, CommentAssociation association,
                                                   Span scope, std::optional<Span> target) {
  const Span span = shifted(token_span(comment.token), base);
  auto found = model.comments.find({span.start, span.end, comment_class(comment.token.content())});
  if (found == model.comments.end()) {
    return std::unexpected(
        verification_failure("formatter comment association did not match the parser inventory"));
  }
  found->second.scope = scope;
  found->second.target = target;
  found->second.association = static_cast<uint8_t>(association);
  return {};
}

// Lists the "{#" comments of [start, end) that no non-empty element span contains, each span once.
std::vector<const Comment*> collect_scope_comments(const syntax_tree::List<TemplateElement>& elements,
                                                   const std::vector<const Comment*>& comments,
                                                   uint32_t start, uint32_t end) {
  // `comments` must be sorted by token start: lower_bound finds the first one starting at or after
  // `start`.
  auto first = std::lower_bound(comments.begin(), comments.end(), start,
                                [](const Comment* c, uint32_t at) { return c->token.start_index() < at; });
  // Most bodies hold no comment: their element spans need not be listed.
  if (first == comments.end() || (*first)->token.start_index() >= end) return {};
  std::vector<Span> spans;
  spans.reserve(elements.size());
  for (const TemplateElement& element : elements) spans.push_back(element_span(element));
  // Sorted by start so that upper_bound below can find the one element that may contain a comment;
  // stable_order allocates nothing when the elements already come in order.
  stable_order(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.start < b.start; });

  std::vector<const Comment*> found;
  std::set<std::pair<size_t, size_t>> seen;
  for (auto it = first; it != comments.end() && (*it)->token.start_index() < end; ++it) {
    const Comment& comment = **it;
    const Span span = token_span(comment.token);
    // Only "{#" comments count, and one running past `end` is left out.
    if (!comment.token.content().starts_with("{#") || span.end > end) continue;
    // The last element starting at or before the comment is the only one
    // that can contain it (element spans do not overlap).
    auto after = std::upper_bound(spans.begin(), spans.end(), span.start,
                                  [](uint32_t at, const Span& s) { return at < s.start; });
    // Example: with element spans [10,40) and [50,60) and a comment at [20,28), upper_bound on 20
    // stops at [50,60). Its predecessor [10,40) holds the comment, so the comment is skipped as
    // that element's own. An empty element span never absorbs a comment.
    if (after != spans.begin() && std::prev(after)->end >= span.end &&
        std::prev(after)->start <= span.start && std::prev(after)->start < std::prev(after)->end) {
      continue;
    }
    // A second comment with the same span is not listed again.
    if (!seen.insert({span.start, span.end}).second) continue;
    found.push_back(&comment);
  }
  return found;
}

// Walks a body's elements and comments in source order, recording each element's flag and
// protecting what a disabled stretch or "fmt: skip" keeps as written.
std::expected<BodySuppression, FormatError> suppress_body(
    std::string_view nested, const syntax_tree::List<TemplateElement>& elements,
    const std::vector<const Comment*>& body_comments, uint32_t start, uint32_t end, uint32_t base,
    bool enabled, std::vector<ProtectedRange>& protected_ranges) {
  // The early return below hands `result` back before element_enabled and final_enabled are set.
  BodySuppression result;
  // Without comments an enabled body stays enabled and protects nothing.
  if (enabled && body_comments.empty()) return result;
  std::vector<Entry> entries;
  entries.reserve(elements.size() + body_comments.size());
  for (size_t i = 0; i < elements.size(); ++i) entries.push_back({element_span(elements[i]), i});
  for (const Comment* comment : body_comments) entries.push_back({token_span(comment->token), 0, comment});
  sort_entries(entries);

  result.element_enabled.assign(elements.size(), true);
  uint32_t previous = start;
  // Example, enabled, with "fmt: off" at [10,25), text at [30,40) and "fmt: on" at [50,64). The
  // first comment turns the state off. The text protects the gap [25,30) and itself [30,40), and
  // its flag is false. "fmt: on" protects [40,50), then turns the state on again.
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& entry = entries[k];
    // A gap is protected under the state in force before the entry, so the space before "fmt: on"
    // is protected and the space before "fmt: off" is not.
    if (!enabled) protect(protected_ranges, previous, entry.span.start, base);
    previous = entry.span.end;
    if (!entry.comment) {
      result.element_enabled[entry.index] = enabled;
      // Text and expressions are protected whole; this walk only flags a node and leaves its span
      // unprotected.
      const bool whole = elements[entry.index].node() == nullptr;
      if (!enabled && whole) protect(protected_ranges, entry.span.start, entry.span.end, base);
      continue;
    }
    const Comment& comment = *entry.comment;
    auto role = read_directive(comment, base, enabled);
    if (!role) return std::unexpected(std::move(role).error());
    if (*role == CommentRole::Skip) {
      const Entry* target = nullptr;
      // The target is the first later element that starts after the comment and is not
      // whitespace-only text; comments in between are passed over.
      for (size_t j = k + 1; j < entries.size() && !target; ++j) {
        const Entry& candidate = entries[j];
        if (candidate.span.start <= entry.span.start || candidate.comment) continue;
        if (is_blank_text(elements[candidate.index])) continue;
        target = &candidate;
      }
      if (!target) {
        return std::unexpected(suppression_error(
            "'fmt: skip' must be followed by a node, expression, or rendered text", comment, base));
      }
      // A skip target is protected in either state.
      protect(protected_ranges, target->span.start, target->span.end, base, true);
    } else if (*role == CommentRole::Other && !enabled) {
      protect(protected_ranges, entry.span.start, entry.span.end, base);
    }
  }
  // A body that ends disabled also protects its tail, from the last entry to `end`.
  if (!enabled) protect(protected_ranges, previous, end, base);
  (void)nested;
  result.final_enabled = enabled;
  return result;
}

// Each comment becomes TrailsElement of the last significant element ending before it on the same
// line, or else LeadsElement of the next significant element when only HTML whitespace separates
// them, or else InBody with no target. Example: in "<a></a> {# x #}\n<b>" the comment trails a,
// even though only whitespace lies between it and b.
std::expected<void, FormatError> associate_body_comments(
    SourceModel& model, std::string_view nested, const syntax_tree::List<TemplateElement>& elements,
    const std::vector<const Comment*>& body_comments, Span body, uint32_t base) {
  if (body_comments.empty()) return {};
  const std::vector<Span> significant = significant_spans(elements, nested);
  const Span scope = shifted(body, base);
  for (const Comment* comment : body_comments) {
    const Span span = token_span(comment->token);
    // Significant spans do not overlap, so both their starts and their ends
    // ascend.
    auto after = std::upper_bound(significant.begin(), significant.end(), span.start,
                                  [](uint32_t at, const Span& element) { return at < element.end; });
    if (after != significant.begin()) {
      const Span& trails = *std::prev(after);
      // Same line: no LF or CR between the element's end and the comment.
      if (!has_line_break(nested.substr(trails.end, span.start - trails.end))) {
        auto done = associate_comment(model, *comment, base, CommentAssociation::TrailsElement,
                                      scope, shifted(trails, base));
        if (!done) return done;
        continue;
      }
    }
    // The first significant span starting at or after the comment's end.
    auto leads = std::lower_bound(significant.begin(), significant.end(), span.end,
                                  [](const Span& element, uint32_t at) { return element.start < at; });
    if (leads != significant.end() && all_html_space(nested.substr(span.end, leads->start - span.end))) {
      auto done = associate_comment(model, *comment, base, CommentAssociation::LeadsElement, scope,
                                    shifted(*leads, base));
      if (!done) return done;
      continue;
    }
    auto done = associate_comment(model, *comment, base, CommentAssociation::InBody, scope,
                                  std::nullopt);
    if (!done) return done;
  }
  return {};
}

// For a Template attribute with an inner value, the nested-offset span of the content that
// split_fragment_value finds in that value; any other attribute gives nullopt.
std::optional<Span> template_content_span(const HtmlAttr& attr) {
  if (attr.kind != syntax_tree::HtmlAttrKind::Template || !attr.inner_value) return std::nullopt;
  const FragmentValue fragment = split_fragment_value(attr.inner_value->content());
  const auto start = static_cast<uint32_t>(attr.inner_value->start_index() + fragment.offset);
  return Span{start, static_cast<uint32_t>(start + fragment.content.size())};
}

// The start-tag form of suppress_body. Gaps run from the tag name's end to `delimiter_start`, and
// the returned flags are per attribute. `enabled` is taken by value and the final state is not
// returned, so a directive inside a tag affects only the rest of that tag.
std::expected<std::vector<bool>, FormatError> suppress_start_tag(
    const syntax_tree::HtmlStartTag& tag, const std::vector<const Comment*>& comments,
    uint32_t delimiter_start, uint32_t base, bool enabled,
    std::vector<ProtectedRange>& protected_ranges) {
  std::vector<Entry> entries;
  entries.reserve(tag.attrs.size() + comments.size());
  for (size_t i = 0; i < tag.attrs.size(); ++i) entries.push_back({token_span(tag.attrs[i].token), i});
  for (const Comment* comment : comments) entries.push_back({token_span(comment->token), 0, comment});
  sort_entries(entries);

  std::vector<bool> attr_enabled(tag.attrs.size(), true);
  uint32_t previous = static_cast<uint32_t>(tag.name.end_index());
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& entry = entries[k];
    if (!enabled) protect(protected_ranges, previous, entry.span.start, base);
    if (!entry.comment) {
      if (!enabled) {
        // A disabled template attribute is protected on both sides of its content, leaving the
        // content itself out of these ranges.
        if (auto content = template_content_span(tag.attrs[entry.index])) {
          protect(protected_ranges, entry.span.start, content->start, base);
          protect(protected_ranges, content->end, entry.span.end, base);
        } else {
          protect(protected_ranges, entry.span.start, entry.span.end, base);
        }
      }
      attr_enabled[entry.index] = enabled;
      previous = entry.span.end;
      continue;
    }
    const Comment& comment = *entry.comment;
    auto role = read_directive(comment, base, enabled);
    if (!role) return std::unexpected(std::move(role).error());
    if (*role == CommentRole::Skip) {
      // The target here is simply the next attribute, with no position or whitespace test.
      auto target = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                 entries.end(), [](const Entry& e) { return !e.comment; });
      if (target == entries.end()) {
        return std::unexpected(suppression_error(
            "'fmt: skip' inside a start tag must be followed by an attribute", comment, base));
      }
      protect(protected_ranges, target->span.start, target->span.end, base, true);
    } else if (*role == CommentRole::Other && !enabled) {
      protect(protected_ranges, entry.span.start, entry.span.end, base);
    }
    previous = entry.span.end;
  }
  if (!enabled) protect(protected_ranges, previous, delimiter_start, base);
  return attr_enabled;
}

// Associates the tag's own comments as TrailsAttribute when they follow an attribute on the same
// line, else as LeadsAttribute when only HTML whitespace separates them from the next attribute,
// else as InStartTag. Then it marks each comment inside an attribute as InAttribute.
std::expected<void, FormatError> associate_start_tag_comments(
    SourceModel& model, std::string_view nested, const syntax_tree::HtmlStartTag& tag,
    const std::vector<const Comment*>& comments, uint32_t base) {
  const Span scope = shifted(token_span(tag.token), base);
  for (const Comment* comment : comments) {
    const Span span = token_span(comment->token);
    const HtmlAttr* trails = nullptr;
    for (const HtmlAttr& attr : tag.attrs) {
      // Keeps the last attribute, in list order, that ends at or before the comment.
      if (attr.token.end_index() <= span.start) trails = &attr;
    }
    CommentAssociation association = CommentAssociation::InStartTag;
    std::optional<Span> target;
    if (trails && !has_line_break(nested.substr(trails->token.end_index(),
                                                   span.start - trails->token.end_index()))) {
      association = CommentAssociation::TrailsAttribute;
      target = shifted(token_span(trails->token), base);
    } else {
      for (const HtmlAttr& attr : tag.attrs) {
        // Only the first attribute starting at or after the comment's end is tried; the break ends
        // the search whether or not that attribute is led.
        if (attr.token.start_index() < span.end) continue;
        if (all_html_space(nested.substr(span.end, attr.token.start_index() - span.end))) {
          association = CommentAssociation::LeadsAttribute;
          target = shifted(token_span(attr.token), base);
        }
        break;
      }
    }
    auto done = associate_comment(model, *comment, base, association, scope, target);
    if (!done) return done;
  }
  for (const HtmlAttr& attr : tag.attrs) {
    const Span span = shifted(token_span(attr.token), base);
    for (const Comment& comment : attr.comments) {
      const Span at = shifted(token_span(comment.token), base);
      auto found = model.comments.find({at.start, at.end, comment_class(comment.token.content())});
      if (found == model.comments.end()) {
        return std::unexpected(verification_failure(
            "formatter attribute comment did not match the parser inventory"));
      }
      // A comment that already has an association keeps it; only Unassociated ones are claimed
      // here.
      if (found->second.association != static_cast<uint8_t>(CommentAssociation::Unassociated)) {
        continue;
      }
      found->second.scope = span;
      found->second.target = span;
      found->second.association = static_cast<uint8_t>(CommentAssociation::InAttribute);
    }
  }
  return {};
}

}  // namespace dravo::formatter
