#include "python_syntax/ast.h"

namespace dravo::python_syntax {

const char* expr_kind_name(ExprKind kind) {
  static constexpr const char* kNames[] = {
      "BoolOp",        "NamedExpr",     "BinOp",           "UnaryOp",      "Lambda",
      "IfExp",         "Dict",          "Set",             "ListComp",     "SetComp",
      "DictComp",      "GeneratorExp",  "Await",           "Yield",        "YieldFrom",
      "Compare",       "Call",          "FString",         "TString",      "StringLiteral",
      "BytesLiteral",  "NumberLiteral", "BooleanLiteral",  "NoneLiteral",  "EllipsisLiteral",
      "Attribute",     "Subscript",     "Starred",         "Name",         "List",
      "Tuple",         "Slice",         "IpyEscapeCommand",
  };
  static_assert(std::size(kNames) == std::variant_size_v<ExprNode>);
  return kNames[static_cast<size_t>(kind)];
}

}  // namespace dravo::python_syntax
