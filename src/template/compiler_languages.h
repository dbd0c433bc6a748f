// Rendering compiled values as host-language source.
//
// Only Python is generated; for it the result is one function:
//
//   def generate_template():
//       body = [<values>,]
//       return body
//
// which the caller runs in a namespace that supplies `source` and the runtime
// node constructors. The other template languages are recognised but fail.
#ifndef DRAVO_TEMPLATE_COMPILER_LANGUAGES_H_
#define DRAVO_TEMPLATE_COMPILER_LANGUAGES_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "template/compiled_value.h"

namespace dravo::template_compiler {

enum class CodeLanguage : std::uint8_t { Python, JavaScript, Php, Go, Rust };

// "python", "js" or "javascript", "php", "go", "rust" (exact bytes);
// nothing for any other text.
std::optional<CodeLanguage> code_language_from_name(std::string_view name);

// The message of an unknown language name, without any prefix.
std::string unknown_language_message(std::string_view name);

// The Python source of generate_template() returning `values`.
std::string generate_python_code(CompiledValues values);

// Source in `language`, or the message of a language that cannot generate.
std::expected<std::string, std::string> generate_code(CodeLanguage language,
                                                      CompiledValues values);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_LANGUAGES_H_
