// Compact text form of span trees, for tests: an inner span is written
// `rule(child child ...)`, a span without children `rule"text"`. Spans of the
// rules in `collapse` are written like childless ones.

#ifndef DRAVO_GRAMMAR_SPAN_FORMAT_FOR_TEST_H_
#define DRAVO_GRAMMAR_SPAN_FORMAT_FOR_TEST_H_

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "grammar/parse_tree.h"
#include "grammar/rule.h"

namespace dravo::grammar::testing {

inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

inline void format_span(const RuleSpan& span, const std::vector<Rule>& collapse,
                        std::string& out) {
  out += fmt_rule(span.rule());
  bool collapsed = std::find(collapse.begin(), collapse.end(), span.rule()) != collapse.end();
  if (collapsed || span.children().empty()) {
    out += quoted(span.text());
    return;
  }
  out += '(';
  bool first = true;
  for (RuleSpan child : span.children()) {
    if (!first) out += ' ';
    first = false;
    format_span(child, collapse, out);
  }
  out += ')';
}

inline std::string format_spans(const RuleSpanList& spans, std::initializer_list<Rule> collapse = {}) {
  std::vector<Rule> rules(collapse);
  std::string out;
  for (RuleSpan span : spans) {
    if (!out.empty()) out += ' ';
    format_span(span, rules, out);
  }
  return out;
}

}  // namespace dravo::grammar::testing

#endif  // DRAVO_GRAMMAR_SPAN_FORMAT_FOR_TEST_H_
