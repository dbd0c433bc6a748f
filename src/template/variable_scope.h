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

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax_tree/template.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

// Returns the list it stored in `tree.used_variables`.
syntax_tree::List<syntax_tree::Token> compute_used_variables(syntax_tree::Template& tree);
// The same without the returned copy.
void fill_template_used_variables(syntax_tree::Template& tree);
// Only the list of `node`, from its attributes' lists and its body's list,
// which must be filled already. A builder that completes children before
// their parents and appends each element's list to its template's as it
// appends the element fills the whole tree this way, without walking it
// again once built. Returns the size of the list it filled.
std::size_t fill_node_used_variables(syntax_tree::Node& node);
// Only the list of `record`: the lists of its expressions and nodes in
// order, appended to it at once. Each node's list must be filled already.
void fill_reads_of_elements(syntax_tree::Template& record);
// The same for a builder that counted the reads of the elements as it
// appended them (`reads`): the list is sized without a walk to count them.
void fill_reads_of_elements(syntax_tree::Template& record, std::size_t reads);

// The used variables whose NFKC name is not that of an introduced variable.
syntax_tree::List<syntax_tree::Token> remove_introduced_variables(
    syntax_tree::List<syntax_tree::Token> used, const syntax_tree::List<syntax_tree::Token>& introduced);

ParseStatus check_variable_definitions(const syntax_tree::Template& tree, const ParserContext& ctx);

// The checks of check_variable_definitions, fed node by node in document
// order (a node, then the nodes of its body, then its next sibling) as a
// builder meets their start tags, so that the finished tree is not walked
// again. Whatever depends on the names the template reads, known only once
// it is complete, waits in order for finish; the first failure that does not
// ends the checks and is reported by finish after every earlier definition.
//
//   DefinitionChecks checks;
//   checks.node(tag, introduced, /*opens_body=*/true, ctx);  // "<d-for each='x in xs'>"
//   ...                                                      // the body's nodes
//   checks.close();                                          // "</d-for>"
//   ParseStatus ok = checks.finish(tree, ctx);
class DefinitionChecks {
 public:
  // A node at its start tag; with `opens_body`, its names enclose the nodes
  // met until the matching close().
  void node(const syntax_tree::HtmlStartTag& tag,
            const syntax_tree::List<syntax_tree::Token>& introduced, bool opens_body,
            const ParserContext& ctx);
  void close();
  // `tree`: the complete template the nodes belong to.
  ParseStatus finish(const syntax_tree::Template& tree, const ParserContext& ctx);

 private:
  // A definition that fails if the template reads its name.
  struct Definition {
    syntax_tree::Token variable;
    // Where it is defined, for the message: the name of the tag (a view of
    // the template's text, which outlives the checks), or empty for a
    // nested template attribute (a tag always has a name).
    std::string_view tag;
    std::string location() const;
  };
  // The names a node introduces, pushed on the scope from `base` on.
  void define(const syntax_tree::HtmlStartTag& tag,
              const syntax_tree::List<syntax_tree::Token>& introduced, std::size_t base,
              const ParserContext& ctx);
  void check_attribute_definitions(const syntax_tree::HtmlStartTag& tag,
                                   const syntax_tree::List<syntax_tree::Token>& introduced,
                                   std::size_t base, const ParserContext& ctx);

  std::vector<Definition> reads_;  // in document order, up to the failure
  std::optional<TemplateParseError> failure_;
  std::vector<std::string> scope_;   // keys of the enclosing definitions, outermost first
  std::vector<std::size_t> frames_;  // the size of scope_ at each open body
};

// Unicode NFKC normalisation of a variable name.
std::string variable_key(std::string_view name);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_VARIABLE_SCOPE_H_
