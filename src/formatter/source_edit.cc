/*
 * Checks, orders and applies byte-range replacements to a source text, and splits start-tag items
 * into the pieces a layout prints. Edits are gathered by `push_changed_source_edit`, which
 * silently drops an edit touching a protected range, then ordered by `sort_source_edits` before
 * `apply_source_edits`. That last step treats a protected touch, an overlap or a span off UTF-8
 * boundaries as an error. Offsets are `uint32_t` byte offsets into the text.
 */
#include "formatter/source_edit.h"

#include <algorithm>

#include "formatter/stable_order.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

constexpr const char* kOffBoundaries = "formatter source span is not on UTF-8 boundaries";

FormatError boundary_error(uint32_t start, uint32_t end) {
  return FormatError::make(FormatErrorKind::Invariant, kOffBoundaries, ByteRange{start, end});
}

}  // namespace

// A non-empty span touches only by a positive-length overlap: [2,5) misses [5,8). An empty span at
// p touches when range.start <= p < range.end, or at p == range.end when the end is closed. So
// [3,6) with `open_end` false catches an insertion at 6, while with `open_end` true it does not.
bool span_touches(uint32_t start, uint32_t end, const ProtectedRange& range) {
  if (start != end) return start < range.end && range.start < end;
  const uint32_t p = start;
  if (range.start > p) return false;
  return p < range.end || (p == range.end && !range.open_end);
}

bool span_touches_any(uint32_t start, uint32_t end, const std::vector<ProtectedRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const ProtectedRange& r) { return span_touches(start, end, r); });
}

std::expected<void, FormatError> push_changed_source_edit(
    std::string_view text, const std::vector<ProtectedRange>& protected_ranges,
    std::vector<SourceEdit>& edits, uint32_t start, uint32_t end, std::string_view replacement) {
  // A span off boundaries is an error, but a span touching a protected range is dropped with
  // success.
  if (!is_valid_span(text, start, end)) return std::unexpected(boundary_error(start, end));
  if (span_touches_any(start, end, protected_ranges)) return {};
  edits.push_back(SourceEdit{std::string(replacement), start, end});
  return {};
}

void sort_source_edits(std::vector<SourceEdit>& edits) {
  // Edits with equal start and end compare equal, so their relative order is whatever
  // `stable_order` keeps for equal elements.
  stable_order(edits.begin(), edits.end(), [](const SourceEdit& a, const SourceEdit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
}

std::expected<std::string, FormatError> apply_source_edits(
    std::string_view text, const std::vector<SourceEdit>& edits,
    const std::vector<ProtectedRange>& protected_ranges) {
  // A first pass validates every edit before any output is built, so a failure returns no partial
  // text.
  uint32_t previous_end = 0;
  size_t growth = 0;
  for (const SourceEdit& edit : edits) {
    if (!is_valid_span(text, edit.start, edit.end)) {
      return std::unexpected(boundary_error(edit.start, edit.end));
    }
    // Requires edits sorted by start: [0,3) then [3,5) pass, and so do two insertions at one
    // point, but [5,6) then [0,1) fail.
    if (edit.start < previous_end) {
      return std::unexpected(FormatError::make(FormatErrorKind::Verification,
                                               "formatter produced overlapping source edits"));
    }
    if (span_touches_any(edit.start, edit.end, protected_ranges)) {
      return std::unexpected(FormatError::make(
          FormatErrorKind::Verification, "formatter edit intersects a protected suppression range"));
    }
    previous_end = edit.end;
    const size_t replaced = edit.end - edit.start;
    // Only lengthening edits count toward the reserve: 2 bytes replaced by 5 adds 3, while 5
    // replaced by 2 adds 0.
    if (edit.text.size() > replaced) growth += edit.text.size() - replaced;
  }
  std::string out;
  out.reserve(text.size() + growth);
  size_t cursor = 0;
  // The second pass copies the unchanged text between edits and then the replacement, advancing
  // the cursor past each replaced span.
  for (const SourceEdit& edit : edits) {
    if (edit.start < cursor || !is_char_boundary(text, cursor) ||
        !is_char_boundary(text, edit.start)) {
      return std::unexpected(FormatError::make(FormatErrorKind::Invariant,
                                               "formatter edit does not fall on UTF-8 source boundaries",
                                               ByteRange{edit.start, edit.end}));
    }
    out.append(text.substr(cursor, edit.start - cursor));
    out += edit.text;
    cursor = edit.end;
  }
  // The cursor ends at the last edit's end, which must also be a boundary before the tail is
  // copied.
  if (!is_char_boundary(text, cursor)) {
    const auto at = static_cast<uint32_t>(cursor);
    return std::unexpected(FormatError::make(
        FormatErrorKind::Invariant, "formatter edit cursor does not fall on a UTF-8 source boundary",
        ByteRange{at, at}));
  }
  out.append(text.substr(cursor));
  return out;
}

FormatError syntax_error_from_diagnostic(syntax_tree::ParseDiagnostic diagnostic) {
  FormatError error;
  error.kind = FormatErrorKind::Syntax;
  // The message is copied before the diagnostic is moved into the error; the range is set only
  // when both indices exist.
  error.message = diagnostic.message;
  if (diagnostic.start_index && diagnostic.end_index) {
    error.range = ByteRange{static_cast<uint32_t>(*diagnostic.start_index),
                            static_cast<uint32_t>(*diagnostic.end_index)};
  }
  error.diagnostic = std::move(diagnostic);
  return error;
}


std::expected<StartTagItemParts, FormatError> start_tag_item_parts(
    std::string_view text, const std::vector<ProtectedRange>& protected_ranges,
    const StartTagLayoutItem& item) {
  // Each span is checked in the order the item lists them; the first one
  // off the boundaries fails.
  const auto valid = [&](Span span) { return is_valid_span(text, span.start, span.end); };
  const auto view = [&](Span span) { return text.substr(span.start, span.end - span.start); };
  // A bare attribute or a tag comment is always returned whole, as a single part.
  const auto* valued = std::get_if<ValuedAttribute>(&item);
  if (!valued) {
    const auto* bare = std::get_if<BareAttribute>(&item);
    const Span whole = bare ? bare->attribute : std::get<TagComment>(item).comment;
    if (!valid(whole)) return std::unexpected(boundary_error(whole.start, whole.end));
    return StartTagItemParts{{view(whole)}, 1};
  }
  for (const Span span : {valued->attribute, valued->key, valued->value}) {
    if (!valid(span)) return std::unexpected(boundary_error(span.start, span.end));
  }
  // When the gap between key and value, such as key [0,3) and value [4,9) giving [3,4), touches a
  // protected range, the attribute is printed exactly as written so that the protected text is not
  // rewritten.
  if (valued->key.end <= valued->value.start &&
      span_touches_any(valued->key.end, valued->value.start, protected_ranges)) {
    return StartTagItemParts{{view(valued->attribute)}, 1};
  }
  // Otherwise any spacing around "=" is dropped and the item prints as key=value.
  return StartTagItemParts{{view(valued->key), "=", view(valued->value)}, 3};
}

std::expected<std::string, FormatError> start_tag_item_text(
    std::string_view text, const std::vector<ProtectedRange>& protected_ranges,
    const StartTagLayoutItem& item) {
  auto parts = start_tag_item_parts(text, protected_ranges, item);
  if (!parts) return std::unexpected(std::move(parts).error());
  std::string out;
  for (size_t i = 0; i < parts->count; ++i) out += parts->parts[i];
  return out;
}

}  // namespace dravo::formatter
