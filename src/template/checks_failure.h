// The failure of a tag check: a message located at a span of the complete
// template text.
//
// The checks know nothing of the parser's error type. The parser turns a
// failure into its own located error with span_error over [start, end), which
// falls back to a message without position when the span does not fit the
// text.
#ifndef DRAVO_TEMPLATE_CHECKS_FAILURE_H_
#define DRAVO_TEMPLATE_CHECKS_FAILURE_H_

#include <cstddef>
#include <expected>
#include <string>

#include "syntax_tree/token.h"

namespace dravo::template_parser {

struct CheckFailure {
  std::string message;
  std::size_t start = 0;  // UTF-8 byte offsets into the complete template
  std::size_t end = 0;
};

using CheckResult = std::expected<void, CheckFailure>;

// A failure placed on `token`'s span.
inline std::unexpected<CheckFailure> fail_at(const syntax_tree::Token& token,
                                             std::string message) {
  return std::unexpected(CheckFailure{std::move(message), token.start_index(), token.end_index()});
}

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_FAILURE_H_
