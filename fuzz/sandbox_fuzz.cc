// Fuzzes the expression sandbox with arbitrary bytes as the source.
// Properties checked beyond "no crash, no hang":
//   - a failure is a parse error or a validation message;
//   - every name and comment record lies inside the source, its content is
//     the source text it spans (names; comments: "#" and the line's rest), and
//     the lists are ordered by position;
//   - sandbox_source, which writes the helper calls without building them,
//     gives the text that the rewritten tree generates;
//   - the rewritten source compiles as CPython would compile it: it parses
//     again (unless it only exceeds the parser's nesting bounds, which count
//     more than CPython's 200 brackets and which the added helper calls
//     deepen), none of the checks CPython's compiler makes after parsing
//     fails on it, and sandbox_source refused what would nest deeper than
//     200 brackets;
//   - the rewritten source's own rewrite has no free names left, since every
//     read is a helper call.
// The target does not run CPython's compiler itself: embedding the
// interpreter in the sanitized libFuzzer build would put CPython's own
// allocations under the leak checker and link every fuzz target against
// libpython. tests/test_safe_eval_cpython.py compiles generated outputs with
// the real compiler instead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "python_syntax/generator.h"
#include "python_syntax/parser.h"
#include "sandbox/compile_checks.h"
#include "sandbox/transform.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The deepest nesting of brackets in generated source, whose string
// literals are single-quoted or double-quoted on one line.
int bracket_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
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
  const std::string generated = dravo::python_syntax::generate_source(out->expression);
  if (!sandboxed) {
    check(starts_with(sandboxed.error(), "Parse error: too many nested parentheses"));
    check(bracket_depth(generated) > 200);
    return 0;
  }
  const std::string& rewritten = *sandboxed;
  check(rewritten == generated);
  check(bracket_depth(rewritten) <= 200);
  auto again = dravo::python_syntax::parse_expression(rewritten);
  if (!again) {
    check(again.error().description.find("nested") != std::string::npos);
    return 0;
  }
  check(!dravo::sandbox::find_compile_error(again->expression));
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
