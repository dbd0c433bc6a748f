// The formatter's plan for one parsed template.
//
// The formatter never reprints the syntax tree. A SourceModel names, in byte
// spans of the exact source text, what one formatting pass may change (line
// breaks with indentation, start tag layouts, rewritten Python), what must
// not change (protected ranges, verbatim bodies, comments) and which
// `script` and `style` bodies exist. The passes turn a model into edits;
// verification compares the model of the input with that of the output.
//
// All positions are UTF-8 byte offsets into the complete text being
// formatted; ranges are half-open.
#ifndef DRAVO_FORMATTER_SOURCE_MODEL_H_
#define DRAVO_FORMATTER_SOURCE_MODEL_H_

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "formatter/embedded_region.h"
#include "formatter/format_error.h"
#include "formatter/source_edit.h"

namespace dravo::formatter {

// Decided from a comment token's text.
enum class CommentClass : uint8_t {
  Template = 0,  // starts with "{#"
  Markup = 1,    // at least 4 bytes, starts with "<!--"
  Other = 2,     // anything else (e.g. a "#" comment inside an expression)
};
CommentClass comment_class(std::string_view token_text);

struct CommentKey {
  uint32_t start = 0;
  uint32_t end = 0;
  CommentClass cls = CommentClass::Other;
  friend auto operator<=>(const CommentKey&, const CommentKey&) = default;
};

// What a comment belongs to. A new entry starts at the numeric value of its
// class, so a template comment starts at kUnassociated; markup and other
// comments start at 1 and 2 and need no association.
enum class CommentAssociation : uint8_t {
  Unassociated = 0,
  LeadsElement = 3,    // only whitespace before the next significant element
  TrailsElement = 4,   // follows an element with no line break between
  InBody = 5,
  LeadsAttribute = 6,
  TrailsAttribute = 7,
  InStartTag = 8,
  InEndTag = 9,        // target: the end tag's name
  InAttribute = 10,    // inside a template-valued attribute
};

struct CommentEntry {
  std::optional<Span> scope;   // the formatter scope the comment was met in
  std::optional<Span> target;  // the element or attribute it belongs to
  std::string content;         // the whole token text, delimiters included
  CommentClass cls = CommentClass::Other;
  uint8_t association = 0;     // a CommentAssociation value, or the class value
};

// One start tag whose whitespace the passes lay out.
struct StartTagSite {
  // The end tag's span, when the element's body is empty (the end tag
  // begins exactly where the start tag ends); it counts toward the width.
  std::optional<Span> end_tag;
  std::vector<StartTagLayoutItem> items;  // sorted stably by start
  uint32_t tag_start = 0, tag_end = 0;
  uint32_t name_start = 0, name_end = 0;
  uint32_t delimiter_start = 0, delimiter_end = 0;  // ">" or "/>"
  // Where a tag broken over lines puts its ">" or "/>", its items two
  // columns deeper, and whence its one-line form is measured: the column of
  // a tag that starts its line, else the indentation of the line it starts
  // on once this pass's breaks apply (a tag inside a line of inline content
  // does not indent from its own column, which grows along the line).
  uint32_t indent = 0;
  // The edits that lay the tag out, as the walk worked them out while no
  // range of the text was protected; the pass takes them when none is.
  std::optional<std::vector<SourceEdit>> planned_edits;
};

// Replace [start, end) by the document newline and `indent` spaces.
struct LayoutPosition {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t indent = 0;
};

// A `script` or `style` body.
struct EmbeddedRegion {
  uint32_t start = 0;   // where the start tag ends
  uint32_t end = 0;     // where the end tag starts
  // Where the body's lines indent from: the element's column when it starts
  // its line, else the indentation of the line it starts on.
  uint32_t indent = 0;
  EmbeddedLanguage language = EmbeddedLanguage::Unsupported;
  EmbeddedRegionKind kind = EmbeddedRegionKind::ScriptBody;
  bool has_template_expression = false;
};

struct SourceModel {
  std::map<CommentKey, CommentEntry> comments;  // the comment inventory
  std::vector<StartTagSite> sites;
  std::vector<LayoutPosition> layout_positions;
  std::vector<SourceEdit> replacements;  // rewritten expressions and clauses
  std::vector<ProtectedRange> protected_ranges;
  std::vector<EmbeddedRegion> embedded;
  std::vector<std::string> verbatim_bodies;
};

using InventoryEntry = std::pair<CommentClass, std::string>;

// Template and markup comments as (class, content), sorted by class, then
// content bytewise. Other comments are left out.
std::vector<InventoryEntry> collect_comment_inventory(const SourceModel& model);

// Element-wise equality of two lists whose common length the caller has
// already compared.
bool comment_inventories_equal(const std::vector<InventoryEntry>& a,
                               const std::vector<InventoryEntry>& b, size_t count);
bool string_lists_equal(const std::vector<std::string>& a, const std::vector<std::string>& b,
                        size_t count);

// The bytes of each protected range; fails (Invariant) for a range that is
// reversed or off character boundaries.
std::expected<std::vector<std::string>, FormatError> collect_protected_bytes(
    const std::vector<ProtectedRange>& ranges, std::string_view text);

// Kind Verification, no range.
FormatError verification_failure(std::string message);

// The formatter's bounds on its own work guard against faults of its own (a
// layout that does not settle, or one that grows the text pass after pass),
// not against templates: every indentation it writes is taken from a line
// (body_layout.h), so its output grows linearly with its input.
//
// The bytes that the edits of one model may hold: 1,024 times the text plus
// 256 MiB. The edits are what the model's pass writes: at most a line break
// for every two bytes of the text, each indented by two columns for each of
// the parser's 1,024 open tags at most. Only lines that the author indented
// by thousands of columns, whose indentation every line broken from them
// repeats, pass it.
size_t edit_bound(size_t text_size);
// The bytes that one formatting run may read and write over all its passes,
// once its first pass has written `first_edits` bytes of edits: 32 times
// the input and those edits, plus 8 MiB. A run settles in a few passes,
// each about the size of its first output.
size_t work_bound(size_t input_size, size_t first_edits);
// "formatter exceeded its bound of {} processed bytes" (Verification).
FormatError work_bound_error(size_t bound);
// "formatted template failed its second pass: {}".
FormatError second_pass_failure(FormatError inner);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_SOURCE_MODEL_H_
