// The failure of the template compiler.
#ifndef DRAVO_TEMPLATE_COMPILE_ERROR_H_
#define DRAVO_TEMPLATE_COMPILE_ERROR_H_

#include <expected>
#include <string>

namespace dravo::template_compiler {

struct CompileError {
  // Syntax: the template asks for something impossible (raised as
  // SyntaxError). Value: a tree the parser never builds (ValueError).
  enum class Kind { Value, Syntax };

  Kind kind = Kind::Value;
  std::string message;
};

template <typename T>
using CompileResult = std::expected<T, CompileError>;

inline std::unexpected<CompileError> value_error(std::string message) {
  return std::unexpected(CompileError{CompileError::Kind::Value, std::move(message)});
}
inline std::unexpected<CompileError> syntax_error(std::string message) {
  return std::unexpected(CompileError{CompileError::Kind::Syntax, std::move(message)});
}

}  // namespace dravo::template_compiler

// Returns the error of a CompileResult expression from the enclosing function.
#define DRAVO_COMPILE_TRY(expr)                                      \
  do {                                                               \
    if (auto dravo_compile_status_ = (expr); !dravo_compile_status_) \
      return std::unexpected(std::move(dravo_compile_status_).error()); \
  } while (false)

// `lhs` = the value of a successful CompileResult, else returns its error.
#define DRAVO_COMPILE_ASSIGN(lhs, expr) \
  DRAVO_COMPILE_ASSIGN_IMPL(DRAVO_COMPILE_CONCAT(dravo_compile_, __LINE__), lhs, expr)
#define DRAVO_COMPILE_CONCAT_INNER(a, b) a##b
#define DRAVO_COMPILE_CONCAT(a, b) DRAVO_COMPILE_CONCAT_INNER(a, b)
#define DRAVO_COMPILE_ASSIGN_IMPL(tmp, lhs, expr)               \
  auto tmp = (expr);                                            \
  if (!tmp) return std::unexpected(std::move(tmp).error());     \
  lhs = std::move(*tmp)

#endif  // DRAVO_TEMPLATE_COMPILE_ERROR_H_
