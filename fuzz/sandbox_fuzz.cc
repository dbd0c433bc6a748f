// Fuzzes the expression sandbox with arbitrary bytes as the source.
// Properties checked beyond "no crash, no hang":
//   - a failure is a parse error or a validation message;
//   - every name and comment record lies inside the source, its content is
//     the source text it spans (names; comments: "#" and the line's rest), and
//     the lists are ordered by position;
//   - sandbox_source, which writes the helper calls without building them,
//     gives the text that the rewritten tree generates;
//   - the rewritten source parses again (unless it only exceeds the parser's
//     nesting bounds, which the added helper calls deepen) and its rewrite is
//     refused or has no free names left, since every read is a helper call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "python_syntax/generator.h"
#include "python_syntax/parser.h"
#include "sandbox/transform.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void check_record(std::string_view source, const dravo::sandbox::NameRecord& r) {
  check(r.start_index <= r.end_index && r.end_index <= source.size());
  check(r.line_col.line >= 1 && r.line_col.column >= 1);
}

void check_output(std::string_view source, const dravo::sandbox::TransformOutput& out) {
  uint32_t previous = 0;
  for (const auto* list : {&out.variable_references, &out.assigned_names}) {
    previous = 0;
    for (const auto& r : *list) {
      check_record(source, r);
      check(r.content == source.substr(r.start_index, r.end_index - r.start_index));
      check(r.start_index >= previous);
      previous = r.start_index;
    }
  }
  previous = 0;
  for (const auto& c : out.comments) {
    check_record(source, c.token);
    check_record(source, c.value);
    check(c.token.content == "#" + c.value.content);
    check(c.token.start_index >= previous);
    previous = c.token.start_index;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  auto out = dravo::sandbox::transform_expression(source);
  if (!out) {
    const std::string& message = out.error();
    check(starts_with(message, "Parse error: ") || starts_with(message, "Validation Error: ") ||
          starts_with(message, "SyntaxError: "));
    auto sandboxed = dravo::sandbox::sandbox_source(source);
    check(!sandboxed && sandboxed.error() == message);
    return 0;
  }
  check_output(source, *out);
  auto sandboxed = dravo::sandbox::sandbox_source(source);
  check(sandboxed.has_value());
  const std::string& rewritten = *sandboxed;
  check(rewritten == dravo::python_syntax::generate_source(out->expression));
  auto again = dravo::python_syntax::parse_expression(rewritten);
  if (!again) {
    check(again.error().description.find("nested") != std::string::npos);
    return 0;
  }
  // Sandboxing the sandboxed text again finds only the helper names and the
  // names bound inside it.
  auto twice = dravo::sandbox::transform_expression(rewritten);
  if (twice) {
    for (const auto& r : twice->variable_references) {
      check(r.content == "context" || r.content == "source" || r.content == "variable" ||
            r.content == "attribute" || r.content == "subscript" || r.content == "slice" ||
            r.content == "call" || r.content == "assign" || r.content == "format" ||
            r.content == "template" || r.content == "interpolation");
    }
  }
  return 0;
}
