// The layout of one start tag: its attributes and comments on one line,
// separated by single spaces, or each on a line of its own two columns
// deeper than the site's indent with the closing ">" or "/>" back at that
// indent. The indent is the tag's column when the tag starts its line, and
// the indentation of its line when it stands inside a line, so that the
// tags along a long line of inline content do not indent ever deeper.
// A tag goes on several lines when an item spans lines, when one of several
// items is longer than 50 characters, or when its one-line form (with the
// end tag of an empty element) does not fit the width from that indent
// (line_width.h): the text before the tag on its line does not count.
#ifndef DRAVO_FORMATTER_START_TAG_LAYOUT_H_
#define DRAVO_FORMATTER_START_TAG_LAYOUT_H_

#include <expected>
#include <string_view>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/source_edit.h"
#include "formatter/source_model.h"

namespace dravo::formatter {

// Appends the edits that lay out `site` in `text` (through push_source_edit,
// so edits that change nothing or touch a protected range are left out).
std::expected<void, FormatError> lay_out_start_tag(std::string_view text,
                                                   const std::vector<ProtectedRange>& protect,
                                                   std::string_view newline,
                                                   const StartTagSite& site,
                                                   std::vector<SourceEdit>& edits);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_START_TAG_LAYOUT_H_
