// The attributes that give an element its structure:
//   - the `each` clause of `<d-for>` and a `d-for` attribute on any other
//     element (except `<d-fill>`): the loop variables the element introduces
//     and the variables the clause reads;
//   - the `cond` of `<d-if>` and `<d-elif>`: an expression, which a bare,
//     blank or comment-only value is not (it fails as the language refuses
//     that text, "Failed to parse expression: ...");
//   - the `data` and `fallback` bindings of `<d-fill>`: the names they bind;
//   - no `d-bind` spread on the control-flow tags and `<d-raw>`.
// Analysed attributes are updated in place; the result is the element's
// introduced variables.
#ifndef DRAVO_TEMPLATE_STRUCTURAL_BINDINGS_H_
#define DRAVO_TEMPLATE_STRUCTURAL_BINDINGS_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "syntax_tree/html_tag.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

// `tag_start`..`tag_end`: the byte range of the whole start tag.
ParseResult<syntax_tree::List<syntax_tree::Token>> bind_structural_attributes(
    std::string_view tag_name, std::size_t tag_start, std::size_t tag_end,
    syntax_tree::List<syntax_tree::HtmlAttr>& attrs, const ParserContext& ctx);

// Whether bind_structural_attributes binds `attr` on a tag named `tag_name`
// as a loop clause whose reads replace those of the attribute's expression:
// a `d-for` attribute with a value that is not blank, on any tag but
// <d-for> and <d-fill>.
bool binds_loop_attribute(std::string_view tag_name, const syntax_tree::HtmlAttr& attr);

struct ForEach {
  syntax_tree::List<syntax_tree::Token> loop_variables;
  syntax_tree::List<syntax_tree::Token> used_variables;
};
// The loop clause held by an attribute's inner value, positions absolute.
ParseResult<ForEach> parse_for_each(const syntax_tree::Token& each, const ParserContext& ctx);

// A d-fill binding name must be one plain Python identifier.
ParseStatus check_fill_data_identifiers(const syntax_tree::Token& name, const ParserContext& ctx);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_STRUCTURAL_BINDINGS_H_
