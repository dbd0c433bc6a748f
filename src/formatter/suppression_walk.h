// Suppression scopes and comment association.
//
// Authors switch the formatter off with template comments: "fmt: off" and
// "fmt: on" bracket a region of one scope (a body, a start tag or an end
// tag), "fmt: skip" protects the one item that follows. The walks here turn
// those directives into protected ranges of the source model and record,
// for every template comment, the scope it was met in and the element or
// attribute it belongs to.
//
// A scope's state starts from its owner's: an element's start tag and body
// inherit the element's state in its parent body, its end tag the state at
// the end of its body, a template-valued attribute's body the attribute's
// state. A state never leaks outward.
//
// Offsets of the syntax tree are offsets of the text it was parsed from;
// `base` turns them into offsets of the document (nested templates of
// attribute values are parsed on their own).
#ifndef DRAVO_FORMATTER_SUPPRESSION_WALK_H_
#define DRAVO_FORMATTER_SUPPRESSION_WALK_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/source_model.h"
#include "syntax_tree/template.h"

namespace dravo::formatter {

// An element's span: start tag to end tag, or its token.
Span element_span(const syntax_tree::TemplateElement& element);

// Records an association in the inventory for the comment's span plus base;
// fails (Verification) when the inventory has no such comment.
std::expected<void, FormatError> associate_comment(SourceModel& model,
                                                   const syntax_tree::Comment& comment,
                                                   uint32_t base, CommentAssociation association,
                                                   Span scope, std::optional<Span> target);

// The template comments of a body: those of `comments` (sorted by token
// start) inside [start, end) and outside every element, each span once.
std::vector<const syntax_tree::Comment*> collect_scope_comments(
    const syntax_tree::List<syntax_tree::TemplateElement>& elements,
    const std::vector<const syntax_tree::Comment*>& comments, uint32_t start, uint32_t end);

// The state of each element of a body and the state at its end. Most
// bodies hold no comment and stay enabled throughout: they keep no list.
struct BodySuppression {
  std::vector<bool> element_enabled;  // empty when every element is enabled
  bool final_enabled = true;
  bool enabled(size_t element) const {
    return element_enabled.empty() || element_enabled[element];
  }
};

// The body walk: protects the disabled stretches of a body and the targets
// of "fmt: skip". Offsets of [start, end) are nested.
std::expected<BodySuppression, FormatError> suppress_body(
    std::string_view nested, const syntax_tree::List<syntax_tree::TemplateElement>& elements,
    const std::vector<const syntax_tree::Comment*>& body_comments, uint32_t start, uint32_t end,
    uint32_t base, bool enabled, std::vector<ProtectedRange>& protected_ranges);

// Associates each body comment with the significant element it trails or
// leads, or with the body.
std::expected<void, FormatError> associate_body_comments(
    SourceModel& model, std::string_view nested,
    const syntax_tree::List<syntax_tree::TemplateElement>& elements,
    const std::vector<const syntax_tree::Comment*>& body_comments, Span body, uint32_t base);

// The nested content span of a template-valued attribute (kind Template with
// an inner value), after an optional "<>" ... "</>" wrapper.
std::optional<Span> template_content_span(const syntax_tree::HtmlAttr& attr);

// The start tag walk: protects the disabled parts of a start tag and the
// attribute after "fmt: skip"; returns the state of each attribute.
// `comments` are the tag's comments, each span once; `delimiter_start` is
// nested.
std::expected<std::vector<bool>, FormatError> suppress_start_tag(
    const syntax_tree::HtmlStartTag& tag, const std::vector<const syntax_tree::Comment*>& comments,
    uint32_t delimiter_start, uint32_t base, bool enabled,
    std::vector<ProtectedRange>& protected_ranges);

// Associates each start tag comment with the attribute it trails or leads,
// or with the tag; then marks the still unassociated comments listed on
// attributes as inside them.
std::expected<void, FormatError> associate_start_tag_comments(
    SourceModel& model, std::string_view nested, const syntax_tree::HtmlStartTag& tag,
    const std::vector<const syntax_tree::Comment*>& comments, uint32_t base);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_SUPPRESSION_WALK_H_
