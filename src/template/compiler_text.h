// The NFKC form in which the template compiler writes variable names.
//
// White space, fragment values and ASCII case folding are the parser's
// (template/attributes.h, template/checks_text.h): the compiler reads text
// exactly as the parser does.
#ifndef DRAVO_TEMPLATE_COMPILER_TEXT_H_
#define DRAVO_TEMPLATE_COMPILER_TEXT_H_

#include <string>
#include <string_view>

namespace dravo::template_compiler {

// The NFKC normalisation of a variable name, the form in which the parser
// compares names (template_parser::variable_key). Text that is not valid
// UTF-8 is returned unchanged.
std::string nfkc_name(std::string_view text);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_TEXT_H_
