/*
 * Builds the name and operator-text tables from the same macro lists as the enums, so each table
 * index matches its enumerator's value.
 */
#include "javascript/ast.h"

namespace dravo::javascript {

std::string_view node_type_name(NodeType type) {
  static constexpr std::string_view kNames[] = {
#define DRAVO_JS_NAME(name) #name,
      DRAVO_JS_NODE_TYPES(DRAVO_JS_NAME)
#undef DRAVO_JS_NAME
  };
  // There is no range check, so type must be a declared enumerator.
  return kNames[static_cast<int>(type)];
}

std::string_view operator_text(Operator op) {
  static constexpr std::string_view kTexts[] = {
#define DRAVO_JS_TEXT(name, text) text,
      DRAVO_JS_OPERATORS(DRAVO_JS_TEXT)
#undef DRAVO_JS_TEXT
  };
  return kTexts[static_cast<int>(op)];
}

}  // namespace dravo::javascript
