// The formatter's engine: parse, build the source model, turn it into byte
// range edits, apply them, and repeat on the result until a pass changes
// nothing. Everything that no edit covers is copied byte for byte; the
// syntax tree is never reprinted.
#ifndef DRAVO_FORMATTER_FORMAT_PASSES_H_
#define DRAVO_FORMATTER_FORMAT_PASSES_H_

#include <expected>
#include <string>
#include <string_view>

#include "formatter/format_error.h"
#include "formatter/source_model.h"
#include "formatter/source_model_builder.h"
#include "syntax_tree/template.h"
#include "template/parser_error.h"

namespace dravo::formatter {

class FormatMemo;

struct FormatPassesResult {
  std::string text;         // the formatted text
  SourceModel input_model;  // the model of the first pass's input
};

// The pass limit is fixed from the input's model: sites + layout positions +
// replacements + 2. Reaching it with every pass still changing the text is
// a failure ("formatter did not converge after {} passes").
// Each pass measures columns as its output will read them, so one pass
// settles a whole line of layouts that move each other; `ColumnMode::Text`
// measures them in the pass's input instead and reaches the same text in
// more passes (kept to check that).
std::expected<FormatPassesResult, FormatError> run_format_passes(
    std::string_view text, ColumnMode columns = ColumnMode::Output);
// The same, parsing and modelling through `memo`.
std::expected<FormatPassesResult, FormatError> run_format_passes(std::string_view text,
                                                                ColumnMode columns,
                                                                FormatMemo& memo);

// The same passes, giving only the formatted text: the input's model stays
// in `memo` for whoever asks for it, uncopied.
std::expected<std::string, FormatError> format_through_passes(std::string_view text,
                                                              ColumnMode columns,
                                                              FormatMemo& memo);

// The template parser as the formatter runs it: Python, no caller rules.
template_parser::ParseResult<syntax_tree::Template> parse_for_formatting(std::string_view text);

// A parse failure of the formatter's input: kind Syntax with the diagnostic.
FormatError syntax_error_from_parse_error(const template_parser::TemplateParseError& error);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_FORMAT_PASSES_H_
