// Attributes of a tag.
//
// build_attributes turns the attribute pairs of one tag into HtmlAttr records
// and decides what each value is:
//   - a plain attribute (no "d-" prefix) keeps its value verbatim (Static);
//   - "#d-key" and "#d-ignore" are node metadata (Meta);
//   - a "d-" attribute holds one expression (Expression) or, when its value
//     is a fragment "<>...</>" or markup, a template of its own (Template),
//     parsed at once with absolute positions; its variables, comments and
//     slots join the surrounding template.
#ifndef DRAVO_TEMPLATE_ATTRIBUTES_H_
#define DRAVO_TEMPLATE_ATTRIBUTES_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "grammar/parse_tree.h"
#include "syntax_tree/template.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

// Appends the attributes to the empty `attrs` in source order, built in
// their place, and the slots that their template values declare to `slots`.
// `pairs`: the tag's children after its name (spacing pairs are skipped).
// `tag_name`: the tag's name. A `d-for` attribute of a tag other than
// <d-for> and <d-fill> is a loop clause: it is analysed here as an
// expression for its failures and comments, and its reads are left for
// bind_structural_attributes, which takes them from the loop analysis.
// The value of a "d-" attribute that is not a template is analysed as an
// expression, unless it is blank: a blank value is left for the attribute
// checks to refuse in their own words.
ParseStatus build_attributes(std::span<const grammar::RuleSpan> pairs, std::string_view tag_name,
                             syntax_tree::List<syntax_tree::HtmlAttr>& attrs,
                             syntax_tree::List<syntax_tree::StaticNamedSlot>& slots,
                             const ParserContext& ctx);

// The token cut to bytes [start, size + end_from_end) with its position
// advanced over the removed prefix; unchanged when that range is reversed or
// does not fall on character boundaries.
syntax_tree::Token slice_token(const syntax_tree::Token& token, std::ptrdiff_t start,
                               std::ptrdiff_t end_from_end);

// The text between "<>" and "</>" of a fragment value (surrounding Unicode
// white space allowed), as a byte range of `value`.
struct FragmentRange {
  std::size_t start = 0;
  std::size_t end = 0;
};
std::optional<FragmentRange> parse_fragment_value(std::string_view value);

// Whether a value is markup: its last element is an end tag, a self-closing
// tag, a void start tag, a raw block or a text container.
bool is_markup_value(std::string_view value);

// Parses a template-valued attribute's token as a template of its own.
ParseResult<syntax_tree::Template> parse_attribute_template(const syntax_tree::Token& value,
                                                            const ParserContext& ctx);

// The variables defined by these elements at any depth: each node's
// introduced variables, then those recorded for its attributes, then its
// body's.
syntax_tree::List<syntax_tree::Token> collect_defined_variables(
    const syntax_tree::List<syntax_tree::TemplateElement>& elements, const ParserContext& ctx);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_ATTRIBUTES_H_
