// The body layout walk: the formatter's layout rules.
//
// build_source_items visits one body (the elements of a template, of an
// element, or of a template-valued attribute), decides from the layout
// classes of the elements and their parent where line breaks go and how
// deep they indent, and records in the model every start tag to lay out,
// every template expression to rewrite, every `script` and `style` body and
// every verbatim body. On the way it applies the suppression directives and
// checks every span of the tree against the text. It writes nothing but the
// model.
//
// So a block element's children each start on their own line, two spaces
// deeper than the element, and its end tag returns to the element's column;
// mixed content (text, inline elements or expressions next to blocks) is
// left as written; verbatim bodies are never touched.
//
// Every indentation the walk writes is taken from a line, never from a
// column in the middle of one: a construct that does not start its output
// line (a block body after inline content, a template expression broken
// over lines, a broken start tag with its multi-line values, the template
// of an attribute) indents from the indentation of the line it starts on,
// its continuation lines and children two columns deeper and its closing
// "}}", ">", "/>", "</>" or end tag at that indentation. A construct that
// starts its line has that indentation as its column. So however long a
// line of inline content grows, nothing on it indents deeper than the line
// itself plus the nesting of the elements that follow it. Whether a
// construct goes over lines at all is decided from that indentation too
// (line_width.h), never from its column.
#ifndef DRAVO_FORMATTER_BODY_LAYOUT_H_
#define DRAVO_FORMATTER_BODY_LAYOUT_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/layout_cache.h"
#include "formatter/output_columns.h"
#include "formatter/protected_overlaps.h"
#include "formatter/source_model.h"
#include "formatter/span_checks.h"
#include "syntax_tree/template.h"

namespace dravo::formatter {

struct BodyContext {
  std::optional<uint32_t> explicit_column;  // indent of an attribute template's items
  std::optional<uint32_t> closing_column;   // indent of a fragment's "</>"
  std::string_view outer;                   // the whole document
  std::string_view nested;                  // the text the body's tree was parsed from
  const TextIndex* outer_index = nullptr;   // columns of `outer`
  // When set, columns are those that the pass's output will have (see
  // OutputColumns) and every edit the walk decides is announced to it.
  OutputColumns* output = nullptr;
  std::string_view newline = "\n";          // the document newline of `outer`
  // The comments of the tree being walked, sorted by token start.
  const std::vector<const syntax_tree::Comment*>* comments = nullptr;
  uint32_t base = 0;    // nested offset + base = document offset
  bool layout = true;   // line breaks, indentation and start tag layouts may be recorded
  bool python = true;   // template expressions and clauses may be rewritten
  // The layout records of the walked tree's bodies, when kept beside it;
  // a walk into another tree (an attribute template) goes without.
  LayoutCache* layouts = nullptr;
  // The index over the model's protected ranges; the outermost walk makes
  // one when none is given, and every walk inside it shares it.
  ProtectedOverlaps* overlaps = nullptr;
  // The bytes of the replacements and planned edits the walk has written,
  // kept within edit_bound of `outer`; made and shared like `overlaps`.
  size_t* edit_bytes = nullptr;
};

struct ParentInfo {
  std::optional<std::string_view> name;  // absent for the document and attribute templates
  // Where its body's lines take their indentation from: its column when it
  // starts its line, else the indentation of the line it starts on.
  uint32_t indent = 0;
};

// Walks the body [start, end) (nested offsets) with the inherited
// suppression state `enabled`; returns the state at the end of the body.
std::expected<bool, FormatError> build_source_items(const BodyContext& context,
                                                    const syntax_tree::List<syntax_tree::TemplateElement>& body,
                                                    uint32_t start, uint32_t end,
                                                    const ParentInfo& parent, bool enabled,
                                                    SourceModel& model);

// The comments of a template sorted by token start, for BodyContext.
std::vector<const syntax_tree::Comment*> sorted_comments(
    const syntax_tree::List<syntax_tree::Comment>& comments);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_BODY_LAYOUT_H_
