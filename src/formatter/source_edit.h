// Source edits: every change the formatter makes is the replacement of one
// byte range of the current text. A pass records proposals, sorts them,
// checks them against each other and against the protected (suppressed)
// ranges, and splices them into a new text.
#ifndef DRAVO_FORMATTER_SOURCE_EDIT_H_
#define DRAVO_FORMATTER_SOURCE_EDIT_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/text_util.h"
#include "syntax_tree/parse_diagnostic.h"

namespace dravo::formatter {

struct SourceEdit {
  std::string text;  // the replacement; empty for a deletion
  uint32_t start = 0;
  uint32_t end = 0;  // start == end: an insertion before start
  bool operator==(const SourceEdit&) const = default;
};

// A stretch that formatting must not touch.
struct ProtectedRange {
  uint32_t start = 0;
  uint32_t end = 0;
  // When set, an insertion exactly at `end` does not touch the range.
  bool open_end = false;
  bool operator==(const ProtectedRange&) const = default;
};

// Whether the span [start, end) touches `range`: ordinary overlap for a
// non-empty span; for an insertion at p, start <= p < end, or p == end
// unless the range is open-ended.
bool span_touches(uint32_t start, uint32_t end, const ProtectedRange& range);
bool span_touches_any(uint32_t start, uint32_t end, const std::vector<ProtectedRange>& ranges);

// push_source_edit past its first test: the replacement does not stand in
// the text already, or the span is not valid.
std::expected<void, FormatError> push_changed_source_edit(
    std::string_view text, const std::vector<ProtectedRange>& protected_ranges,
    std::vector<SourceEdit>& edits, uint32_t start, uint32_t end, std::string_view replacement);

// Records one proposal. Fails (Invariant) when the span is reversed or off
// character boundaries; records nothing when the replacement equals the
// current bytes or when the span touches a protected range. Most layout
// proposals on a formatted text change nothing, so that case is answered
// inline.
inline std::expected<void, FormatError> push_source_edit(
    std::string_view text, const std::vector<ProtectedRange>& protected_ranges,
    std::vector<SourceEdit>& edits, uint32_t start, uint32_t end, std::string_view replacement) {
  if (is_valid_span(text, start, end) && text.substr(start, end - start) == replacement) return {};
  return push_changed_source_edit(text, protected_ranges, edits, start, end, replacement);
}

// Stable sort by (start, end): equal spans keep their recording order.
void sort_source_edits(std::vector<SourceEdit>& edits);

// Validates the sorted edits of one pass and splices them into a new text.
std::expected<std::string, FormatError> apply_source_edits(
    std::string_view text, const std::vector<SourceEdit>& edits,
    const std::vector<ProtectedRange>& protected_ranges);

// The formatter's error for a template that does not parse, from the
// parser's diagnostic: kind Syntax, the diagnostic's message, its byte range
// when it has both ends, and the diagnostic itself.
FormatError syntax_error_from_diagnostic(syntax_tree::ParseDiagnostic diagnostic);

// One item of a start tag as the pass loop lays the tag out (absolute spans).
struct Span {
  uint32_t start = 0;
  uint32_t end = 0;
};
struct BareAttribute {
  Span attribute;
};
struct ValuedAttribute {
  Span attribute;
  Span key;
  Span value;  // quotes included when quoted
};
struct TagComment {
  Span comment;
};
using StartTagLayoutItem = std::variant<BareAttribute, ValuedAttribute, TagComment>;

// The one-line text of an item: a valued attribute reads key "=" value
// unless the separator touches a protected range (then it stays as written).
std::expected<std::string, FormatError> start_tag_item_text(
    std::string_view text, const std::vector<ProtectedRange>& protected_ranges,
    const StartTagLayoutItem& item);

// The same text as the pieces of `text` it is made of, in order: the item
// as written, or its key, "=" and its value. A layout that only measures
// the text reads it there instead of copying it.
struct StartTagItemParts {
  std::string_view parts[3];
  size_t count = 0;
};
std::expected<StartTagItemParts, FormatError> start_tag_item_parts(
    std::string_view text, const std::vector<ProtectedRange>& protected_ranges,
    const StartTagLayoutItem& item);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_SOURCE_EDIT_H_
