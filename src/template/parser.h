// The template parser's entry.
//
//   auto tree = parse_template(text, TemplateLanguage::kAbsent, nullptr);
//   if (!tree) {
//     ParseDiagnostic d = parse_diagnostic_from_error(tree.error());
//     // d.message: "Parse error: " and the rendered failure
//   }
//
// Template text is HTML with component tags, built-in tags and directives
// (names with the prefix "d-"), `{{ }}` expressions and `{# #}` comments.
// The result is the checked syntax tree; every position in it is a UTF-8
// byte offset into `text` with 1-based lines (ending at LF) and columns
// (counting characters).
#ifndef DRAVO_TEMPLATE_PARSER_H_
#define DRAVO_TEMPLATE_PARSER_H_

#include <memory>
#include <string_view>

#include "syntax_tree/template.h"
#include "template/expression_language.h"
#include "template/parser_context.h"
#include "template/parser_error.h"

namespace dravo::template_parser {

// `rules`: the caller's tag rules, or null for none. kAbsent means Python.
ParseResult<syntax_tree::Template> parse_template(std::string_view text, TemplateLanguage language,
                                                  std::shared_ptr<const TagRulesMap> rules);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_PARSER_H_
