/*
 * Normalises valid UTF-8 only; any other text is returned as given and never passed to
 * variable_key.
 */
#include "template/compiler_text.h"

#include "common/utf8_validity.h"
#include "template/variable_scope.h"

namespace dravo::template_compiler {

std::string nfkc_name(std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(text);
  return template_parser::variable_key(text);
}

}  // namespace dravo::template_compiler
