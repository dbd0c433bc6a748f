// The grammar of the template language.
//
// TemplateGrammar::parse recognises a text from a start rule and returns the
// tree of rule spans, or a GrammarError at the furthest position the parse
// reached, naming the rules that were expected (and unexpected) there.
//
//   auto tree = TemplateGrammar::parse(Rule::template_, source);
//   if (!tree) return fmt_grammar_error(tree.error());
//   for (RuleSpan element : tree->root().children()) ...
//
// The template parser starts at `template` (a whole template, or a template
// valued attribute) and at `fill_data_pattern` (a d-fill data binding); every
// other rule may serve as a start rule too, which tests use.

#ifndef DRAVO_GRAMMAR_TEMPLATE_GRAMMAR_H_
#define DRAVO_GRAMMAR_TEMPLATE_GRAMMAR_H_

#include <cstddef>
#include <expected>
#include <string_view>

#include "grammar/grammar_error.h"
#include "grammar/parse_tree.h"
#include "grammar/rule.h"

namespace dravo::grammar {

// Braces nested deeper than this inside a `{{ }}` expression stop the parse
// with a GrammarError at the brace that goes too deep.
inline constexpr std::size_t kMaxBraceNesting = 256;

inline constexpr std::string_view kNestingTooDeepMessage =
    "braces nested too deeply in an expression (more than 256 levels)";

// A parse that would hold more spans than this at once stops with a
// GrammarError at the start of the span that did not fit (the limit is about
// 2 GiB of spans; a template needs about one span per character of its
// expressions and far fewer elsewhere).
inline constexpr std::size_t kMaxSpans = std::size_t{1} << 26;

inline constexpr std::string_view kTooManySpansMessage = "template too large to parse";

class TemplateGrammar {
 public:
  // Matches `text` from offset 0 with the start rule. The tree refers to
  // `text`, which must outlive it. Succeeds without consuming the whole text
  // only for start rules that do not end with EOI.
  static std::expected<ParseTree, GrammarError> parse(Rule start, std::string_view text);
};

}  // namespace dravo::grammar

#endif  // DRAVO_GRAMMAR_TEMPLATE_GRAMMAR_H_
