// Builds the SourceModel of one parsed template: the comment inventory, one
// body walk over the whole template, the check that every template comment
// was claimed by a scope, and the ordering and merging of the lists.
#ifndef DRAVO_FORMATTER_SOURCE_MODEL_BUILDER_H_
#define DRAVO_FORMATTER_SOURCE_MODEL_BUILDER_H_

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/layout_cache.h"
#include "formatter/source_model.h"
#include "syntax_tree/template.h"

namespace dravo::formatter {

// How the walk measures the columns that layouts depend on: as they stand
// in the text, or as they will read once the pass's own edits apply
// (OutputColumns). A text that a pass leaves unchanged gets the same model
// either way.
enum class ColumnMode : uint8_t { Text, Output };

// `text` is the exact source that `tree` was parsed from (Python language,
// no caller tag rules). `layouts`, when given, is kept beside `tree`.
std::expected<SourceModel, FormatError> build_source_model(std::string_view text,
                                                           const syntax_tree::Template& tree,
                                                           ColumnMode columns = ColumnMode::Text,
                                                           LayoutCache* layouts = nullptr);

// Sorted ranges merged where they overlap or touch. Of two ranges ending at
// the same place the result is open-ended only when both are.
std::vector<ProtectedRange> merge_protected_ranges(std::vector<ProtectedRange> ranges);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_SOURCE_MODEL_BUILDER_H_
