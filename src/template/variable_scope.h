// The variables a template reads and the variables its elements define.
//
// compute_used_variables fills the used_variables of every node, body and of
// the template with the variables read and not defined by an enclosing
// element. check_variable_definitions then refuses a definition that repeats
// a name within one element, hides a variable the template reads from its
// context, or hides the definition of an enclosing element. Names compare
// after Unicode NFKC normalisation; tokens keep the text as written.
#ifndef DRAVO_TEMPLATE_VARIABLE_SCOPE_H_
#define DRAVO_TEMPLATE_VARIABLE_SCOPE_H_

#include <string>
#include <string_view>
#include <vector>

#include "syntax_tree/template.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

// Returns the list it stored in `tree.used_variables`.
std::vector<syntax_tree::Token> compute_used_variables(syntax_tree::Template& tree);
// The same without the returned copy.
void fill_template_used_variables(syntax_tree::Template& tree);
// Only the list of `node`, from its attributes' lists and its body's list,
// which must be filled already. A builder that completes children before
// their parents and appends each element's list to its template's as it
// appends the element fills the whole tree this way, without walking it
// again once built.
void fill_node_used_variables(syntax_tree::Node& node);

// The used variables whose NFKC name is not that of an introduced variable.
std::vector<syntax_tree::Token> remove_introduced_variables(
    std::vector<syntax_tree::Token> used, const std::vector<syntax_tree::Token>& introduced);

ParseStatus check_variable_definitions(const syntax_tree::Template& tree, const ParserContext& ctx);

// Unicode NFKC normalisation of a variable name.
std::string variable_key(std::string_view name);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_VARIABLE_SCOPE_H_
