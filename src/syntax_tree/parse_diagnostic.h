#ifndef DRAVO_SYNTAX_TREE_PARSE_DIAGNOSTIC_H_
#define DRAVO_SYNTAX_TREE_PARSE_DIAGNOSTIC_H_

// Machine-readable details of one template parse failure.

#include <cstddef>
#include <optional>
#include <string>

namespace dravo::syntax_tree {

struct ParseDiagnostic {
  std::string code;     // "dravo.parse.syntax" or "dravo.parse.value".
  std::string message;  // "Parse error: " followed by the detail.
  // All six present for a failure at a source position, all absent otherwise.
  // Byte offsets are half-open; lines and columns are 1-based.
  std::optional<std::size_t> start_index;
  std::optional<std::size_t> end_index;
  std::optional<std::size_t> start_line;
  std::optional<std::size_t> start_column;
  std::optional<std::size_t> end_line;
  std::optional<std::size_t> end_column;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_PARSE_DIAGNOSTIC_H_
