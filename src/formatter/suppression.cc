/*
 * Turns one comment's "fmt: off" or "fmt: on" into the next enabled state. A directive that
 * repeats the current state fails with kind Suppression over the comment's span shifted into outer
 * offsets.
 */
#include "formatter/suppression.h"

#include "formatter/text_util.h"

namespace dravo::formatter {

std::expected<bool, FormatError> apply_suppression_directive(const syntax_tree::Comment& comment,
                                                             uint32_t offset, bool enabled) {
  const std::string_view value = trim_white_space(comment.value.content());
  const ByteRange range{static_cast<uint32_t>(comment.token.start_index() + offset),
                        static_cast<uint32_t>(comment.token.end_index() + offset)};
  if (value == "fmt: off") {
    if (enabled) return false;
    return std::unexpected(FormatError::make(
        FormatErrorKind::Suppression,
        "nested 'fmt: off' directives are not allowed in an inherited disabled scope", range));
  }
  if (value == "fmt: on") {
    if (!enabled) return true;
    return std::unexpected(FormatError::make(
        FormatErrorKind::Suppression,
        "'fmt: on' has no matching or inherited 'fmt: off' in this formatter scope", range));
  }
  // Any other comment, "fmt: skip" among them, leaves the state unchanged.
  return enabled;
}

}  // namespace dravo::formatter
