// A debugging rendering of a syntax tree node, for validation messages.
#ifndef DRAVO_SANDBOX_DEBUG_FORM_H_
#define DRAVO_SANDBOX_DEBUG_FORM_H_

#include <string>

#include "python_syntax/ast.h"

namespace dravo::sandbox {

// The node's kind, its byte range in the parsed text, its own value where it
// has one (identifier, attribute name, literal) and its operands, e.g.
//   List { range: 9..15, operands: [Name { range: 10..11, id: 'a' }] }
std::string debug_form(const python_syntax::Expr& expr);

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_DEBUG_FORM_H_
