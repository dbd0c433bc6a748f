// Helpers of the source-model walk: line breaks, template expression
// rendering, the classification of `script` and `style` bodies, the
// comments of end tags, the kind of a control tag, and a few failures.
#ifndef DRAVO_FORMATTER_SOURCE_SCAN_H_
#define DRAVO_FORMATTER_SOURCE_SCAN_H_

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/embedded_region.h"
#include "formatter/format_error.h"
#include "formatter/source_edit.h"
#include "formatter/text_util.h"
#include "syntax_tree/html_tag.h"

namespace dravo::formatter {

// The text's first line break: "\r\n", "\r" or "\n" ("\n" when none).
std::string_view document_newline(std::string_view text);

// True when the text contains CR or LF.
bool has_line_break(std::string_view text);

// Characters from `position` to the end of its line; fails (Invariant) when
// the position is not a character boundary.
std::expected<size_t, FormatError> expression_suffix_width(std::string_view text, size_t position);

// The replacement of a whole template expression: "{{ expr }}" unless it
// goes over lines, which it does as a `block` (written over lines, or too
// wide for one) or when its formatted value holds a line break: then the
// block form with the lines indented by `indent` + 2 spaces and "}}" at
// `indent`. A line that continues a string literal is not indented: that
// would change the string.
std::string render_template_expression(std::string_view formatted, size_t indent,
                                       std::string_view newline, bool block);

// Re-indents formatted Python: its lines split at "\n" ("\r\n" and "\r"
// normalised first), joined with `newline`, every line after the first
// prefixed with `pad` spaces, except the lines that begin inside a string
// literal (their leading spaces belong to the string).
std::string indent_python_lines(std::string_view formatted, size_t pad, std::string_view newline,
                                bool pad_first_line);

struct EmbeddedClass {
  EmbeddedRegionKind kind;
  EmbeddedLanguage language;
};

// `script` and `style` elements hold embedded bodies; their `type`
// attribute decides the language.
std::optional<EmbeddedClass> classify_embedded_region(
    std::string_view tag_name, const syntax_tree::List<syntax_tree::HtmlAttr>& attributes);

// Applies the suppression directives written inside an end tag and protects,
// while formatting is disabled, every stretch of the tag the formatter could
// otherwise normalise. "fmt: skip" there is an error.
std::expected<void, FormatError> scan_end_tag_comments(const syntax_tree::HtmlEndTag& end_tag,
                                                       uint32_t offset, bool enabled,
                                                       std::vector<ProtectedRange>& protected_ranges);

// The comment-inventory association of the source model, as a callback:
// (comment, offset, owner span, name span) -> success or failure.
using AssociateEndTagComment = std::function<std::expected<void, FormatError>(
    const syntax_tree::Comment&, uint32_t offset, Span owner, Span name)>;

// Marks every comment of an end tag through `associate`, in stored order,
// with the end tag's and its name's spans shifted by `offset`.
std::expected<void, FormatError> register_end_tag_comments(const syntax_tree::HtmlEndTag& end_tag,
                                                           uint32_t offset,
                                                           const AssociateEndTagComment& associate);

enum class ControlTagKind : uint8_t { If = 0, Elif = 1, Else = 2, For = 3, Empty = 4, Other = 5 };

// Exact, case-sensitive comparison with the control tag names.
ControlTagKind control_tag_kind(std::string_view name);

FormatError verbatim_body_error(uint32_t start, uint32_t end);

// `parse_error_display` is the parser error's display text ("Parse error: ...").
FormatError nested_template_error(std::string_view parse_error_display);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_SOURCE_SCAN_H_
