#ifndef DRAVO_FLUENT_PARSER_H_
#define DRAVO_FLUENT_PARSER_H_

// The Fluent Syntax 1.0 parser.
//
// Parsing never fails as a whole: an entry that does not parse becomes Junk
// (from its first line through every following line that cannot begin an
// entry, that is, up to the next line that starts with "#", "-" or an ASCII
// letter) and contributes one error to the list. Parsing takes time linear in
// the length of the source. Placeables and calls nested deeper than
// nesting.h allows are a syntax error of their entry.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fluent/nesting.h"
#include "fluent/syntax_tree.h"

namespace dravo::fluent {

struct ParseError {
  std::size_t start = 0;  // byte range in the source
  std::size_t end = 0;
  std::string message;
};

// The structured form of an error inside rendered error lists:
// ParseError { start: 3, end: 4, message: "expected \"=\" ..." }
std::string debug_string(const ParseError& error);

struct ParseResult {
  Resource resource;
  std::vector<ParseError> errors;  // in source order, one per Junk entry
};

// Parses a whole Fluent resource. Text that is not valid UTF-8 is refused
// with a single error and a single Junk entry covering the source.
ParseResult parse_resource(std::shared_ptr<const std::string> source);
ParseResult parse_resource(std::string_view source);

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_PARSER_H_
