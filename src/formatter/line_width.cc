/*
 * A laid-out value fits only as a single line, counted in characters together with its delimiters.
 */
#include "formatter/line_width.h"

#include "formatter/source_scan.h"
#include "formatter/text_util.h"

namespace dravo::formatter {

bool PieceIndent::fits_laid_out(std::string_view content, size_t around) const {
  return !has_line_break(content) && fits(count_chars(content) + around);
}

}  // namespace dravo::formatter
