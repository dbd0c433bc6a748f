// The one failure of the tokenizer and the parser.
#ifndef DRAVO_PYTHON_SYNTAX_SYNTAX_ERROR_H_
#define DRAVO_PYTHON_SYNTAX_SYNTAX_ERROR_H_

#include <string>

#include "python_syntax/text_range.h"

namespace dravo::python_syntax {

// A syntax error: what is wrong and where. The description never contains
// the words "byte range", so callers can find and rewrite the location in the
// rendered text.
struct SyntaxError {
  std::string description;
  TextRange range;

  // "<description> at byte range <start>..<end>", offsets in decimal.
  std::string render() const;
};

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_SYNTAX_ERROR_H_
