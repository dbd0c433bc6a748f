// Formatting of the attribute values that hold Python: `d-for` loop clauses
// (a `d-for` attribute, or `each` on a `d-for` tag), `d-fill` data bindings
// and expression-valued attributes (and `#d-key`). Each formatted value is
// proposed as an edit of the attribute's inner value.
#ifndef DRAVO_FORMATTER_CLAUSE_FORMAT_H_
#define DRAVO_FORMATTER_CLAUSE_FORMAT_H_

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/protected_overlaps.h"
#include "formatter/source_edit.h"
#include "syntax_tree/html_tag.h"

namespace dravo::formatter {

// Visits the attributes of `tag` in source order and appends one proposal
// per value that it formats. `offset` is where the parsed fragment begins in
// `document`; `indent` is the indentation of the line the tag starts on.
std::expected<void, FormatError> format_for_clause(std::string_view document, uint32_t offset,
                                                   const syntax_tree::HtmlStartTag& tag, size_t indent,
                                                   const std::vector<ProtectedRange>& protected_ranges,
                                                   std::vector<SourceEdit>& proposals);

// The same with the document's newline already known (document_newline
// scans up to the first line break, which is the whole text of a one-line
// document: callers visiting many tags pass it once).
std::expected<void, FormatError> format_for_clause(std::string_view document, uint32_t offset,
                                                   const syntax_tree::HtmlStartTag& tag, size_t indent,
                                                   const std::vector<ProtectedRange>& protected_ranges,
                                                   std::vector<SourceEdit>& proposals,
                                                   std::string_view newline);

// The same, asking `protect` (an index over the protected ranges) instead
// of scanning the ranges for every value: the body walk visits every tag.
std::expected<void, FormatError> format_for_clause(std::string_view document, uint32_t offset,
                                                   const syntax_tree::HtmlStartTag& tag, size_t indent,
                                                   ProtectedOverlaps& protect,
                                                   std::vector<SourceEdit>& proposals,
                                                   std::string_view newline);

// An attribute's value is a piece of the layout (line_width.h) nested in
// its tag: its lines go two columns deeper than `indent`, the indentation
// of the line the tag starts on (the tag's column when it starts its line),
// wherever along that line the tag stands. The value stays on one line when
// `key="value"` fits from there; otherwise it is laid out within the width
// that the key and the quotes leave there, attribute_width_budget.

// The width left for an attribute's value: 100 - (indent + 5 + key
// characters), or 0 when that is negative.
size_t attribute_width_budget(size_t indent, std::string_view key);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_CLAUSE_FORMAT_H_
