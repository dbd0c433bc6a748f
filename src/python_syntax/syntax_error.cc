/*
 * Formats a syntax error as its description followed by its decimal byte range.
 */
#include "python_syntax/syntax_error.h"

namespace dravo::python_syntax {

std::string SyntaxError::render() const {
  return description + " at byte range " + std::to_string(range.start) + ".." +
         std::to_string(range.end);
}

}  // namespace dravo::python_syntax
