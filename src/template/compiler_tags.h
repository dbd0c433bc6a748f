// The tag names that the template compiler writes into markup.
//
// The classification of tag and attribute names (control-flow tags, the
// element and component keywords, their "is" attributes) and the built-in
// tag rules are the parser's, in template/tag_rules_builtin.h; the compiler
// reads the same tables.
#ifndef DRAVO_TEMPLATE_COMPILER_TAGS_H_
#define DRAVO_TEMPLATE_COMPILER_TAGS_H_

#include <string_view>

namespace dravo::template_compiler {

// A non-empty ASCII name: a letter, then letters, digits, "-", "." or "_".
bool is_valid_html_tag_name(std::string_view name);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_TAGS_H_
