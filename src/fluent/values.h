#ifndef DRAVO_FLUENT_VALUES_H_
#define DRAVO_FLUENT_VALUES_H_

// The values the Fluent runtime works with, read from the source slices of
// the syntax tree: the text of a pattern with its lines joined, and string
// literals with their escapes decoded.

#include <string>
#include <string_view>
#include <vector>

#include "fluent/syntax_tree.h"

namespace dravo::fluent {

// One part of a pattern as the runtime formats it: either text (adjacent text
// elements joined, each CR LF line end written as LF) or a placeable.
struct PatternPart {
  std::string text;                     // when placeable is null
  const Placeable* placeable = nullptr;  // points into the pattern
};

std::vector<PatternPart> pattern_parts(const Pattern& pattern);

// The text of one text element as the runtime sees it (CR LF as LF).
std::string text_value(const TextElement& element);
void append_text_value(const TextElement& element, std::string& out);

// The number of parts pattern_parts gives, without building them.
std::size_t pattern_part_count(const Pattern& pattern);

// The value of a string literal: \" and \\ stand for the character escaped,
// \uXXXX and \UXXXXXX for the code point; a code point that is no Unicode
// scalar value (a surrogate, or above U+10FFFF) becomes U+FFFD. A backslash
// that begins no valid escape is kept as written.
std::string string_literal_value(const StringLiteral& literal);
std::string unescape_string_literal(std::string_view raw);

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_VALUES_H_
