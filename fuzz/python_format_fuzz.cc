// Fuzzes the in-process Python expression formatter and the body scanners of
// the template formatter: every input gives a result or an error, never a
// crash; a formatted expression reads back as the same tree with the same
// comments, uses only line feeds, has no surrounding whitespace, and does not
// change when formatted again; the body scanners and dedent accept any text.
//
// Input: byte 0 picks the width budget, byte 1 the document line break, the
// rest is the text. The text is also formatted as a d-for clause.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formatter/clause_format.h"
#include "formatter/embedded_body.h"
#include "formatter/python_expression.h"
#include "formatter/python_formatter.h"
#include "formatter/python_projection.h"
#include "formatter/text_util.h"
#include "python_syntax/generator.h"
#include "python_syntax/unicode.h"

namespace {

namespace fmt = dravo::formatter;

int failed_line = 0;  // for a debugger: the line of the failed check

void check(bool condition, int line = __builtin_LINE()) {
  if (!condition) {
    failed_line = line;
    __builtin_trap();
  }
}

void check_expression(std::string_view text, size_t budget, std::string_view newline) {
  auto formatted = fmt::format_python_expression(text, budget, newline);
  auto projected = fmt::project_python_expression(text, "template expression");
  if (!formatted) {
    check(formatted.error().kind == fmt::FormatErrorKind::Verification);
    return;
  }
  check(projected.has_value());
  const std::string& out = *formatted;
  if (fmt::leaves_python_expression_as_written(text)) {
    check(out == text);
    return;
  }
  check(out.find('\r') == std::string::npos);
  check(fmt::trim_white_space(out) == out);
  auto reprojected = fmt::project_python_expression(out, "template expression");
  check(reprojected.has_value() && *reprojected == *projected);
  // Formatting again changes nothing, unless the parentheses that the result
  // gained take it past the parser's nesting bound.
  auto again = fmt::format_python_expression(out, budget, newline);
  check(again ? *again == out : again.error().message.find("too deeply nested") != std::string::npos);
}

// Formats `clause` as the d-for attribute of "<li d-for="...">" and returns
// the proposed value, or nothing when there is no proposal.
std::optional<std::string> format_clause(std::string_view clause) {
  const std::string prefix = "<li d-for=\"";
  const std::string document = prefix + std::string(clause) + "\">";
  auto token = [&](size_t start, std::string_view text) {
    return dravo::syntax_tree::Token{text, start, start + text.size(), {1, start + 1}};
  };
  dravo::syntax_tree::HtmlStartTag tag;
  tag.token = token(0, document);
  tag.name = token(1, "li");
  dravo::syntax_tree::HtmlAttr attr;
  attr.key = token(4, "d-for");
  attr.inner_value = token(prefix.size(), clause);
  attr.quote_char = U'"';
  tag.attrs.push_back(attr);
  std::vector<fmt::SourceEdit> proposals;
  auto result = fmt::format_for_clause(document, 0, tag, 2, {}, proposals);
  if (!result) {
    check(result.error().kind == fmt::FormatErrorKind::Verification);
    return std::nullopt;
  }
  check(proposals.size() <= 1);
  if (proposals.empty()) return std::nullopt;
  check(proposals[0].start == prefix.size() && proposals[0].end == prefix.size() + clause.size());
  return proposals[0].text;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    if (dravo::python_syntax::decode_utf8(text, i, &length) < 0) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t budget = data[0] % 120;
  static constexpr std::string_view kNewlines[] = {"\n", "\r\n", "\r"};
  const std::string_view newline = kNewlines[data[1] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  check_expression(text, budget, newline);
  if (text.find('"') == std::string_view::npos && text.find('\r') == std::string_view::npos) {
    // A formatted clause formats to itself.
    if (auto once = format_clause(text)) {
      auto twice = format_clause(*once);
      check(!twice || *twice == *once);
    }
  }

  // Bodies come from Python strings; on valid text dedenting is idempotent.
  const std::string dedented = fmt::dedent_embedded_body(text);
  check(!is_valid_utf8(text) || fmt::dedent_embedded_body(dedented) == dedented);
  (void)fmt::has_multiline_sensitive_token(text, false);
  (void)fmt::has_multiline_sensitive_token(text, true);
  (void)fmt::starts_with_position_sentinel(text, data[1] & 1);
  (void)fmt::reindent_provider_output(text);
  return 0;
}
