// The "fmt: off" / "fmt: on" state machine of template comments.
#ifndef DRAVO_FORMATTER_SUPPRESSION_H_
#define DRAVO_FORMATTER_SUPPRESSION_H_

#include <cstdint>
#include <expected>

#include "formatter/format_error.h"
#include "syntax_tree/token.h"

namespace dravo::formatter {

// Applies the directive in `comment` (its value trimmed of White_Space) to
// the state `enabled`: "fmt: off" disables, "fmt: on" enables; a directive
// that does not fit the state fails with kind Suppression and the comment's
// span plus `offset`; any other comment leaves the state as it is.
std::expected<bool, FormatError> apply_suppression_directive(const syntax_tree::Comment& comment,
                                                             uint32_t offset, bool enabled);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_SUPPRESSION_H_
