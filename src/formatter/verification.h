// The formatter's core entry: format, then refuse to hand out a result that
// cannot be proven.
//
// format_and_verify runs the passes and then checks, in this order, that a
// second run reproduces the same text, that the structural projection of the
// document is unchanged, that the output re-parses, that the markup comment
// inventory, the protected suppression bytes and the verbatim bodies are
// unchanged, and that formatting the output again changes nothing. A failed
// check is a FormatError of kind Verification without a range.
#ifndef DRAVO_FORMATTER_VERIFICATION_H_
#define DRAVO_FORMATTER_VERIFICATION_H_

#include <expected>
#include <string>
#include <string_view>

#include "formatter/format_error.h"
#include "formatter/projection.h"

namespace dravo::formatter {

class FormatMemo;

std::expected<std::string, FormatError> format_and_verify(std::string_view text);

// The formatting-insensitive projection of a template text: its body and its
// comments, sorted and without positions.
std::expected<DocumentProjection, ProjectionError> build_document_projection(std::string_view text);
// The same, parsing through `memo`.
std::expected<DocumentProjection, ProjectionError> build_document_projection(std::string_view text,
                                                                             FormatMemo& memo);

bool document_projections_equal(const DocumentProjection& a, const DocumentProjection& b);

// Whether `a` and `b` both project without failure and alike, parsing
// through `memo`: what building both projections and comparing them tells,
// found item by item without building the projections of their bodies.
bool projections_agree(std::string_view a, std::string_view b, FormatMemo& memo);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_VERIFICATION_H_
