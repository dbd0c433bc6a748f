// Fuzzes the template grammar: every input gives a tree or an error, never a
// crash; spans are well nested and within the input; errors lie within it and
// render; the memos change no result; small inputs give what a literal
// interpretation of the grammar gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "grammar/grammar_error.h"
#include "grammar/recognizer.h"
#include "grammar/reference_grammar_for_test.h"
#include "grammar/template_grammar.h"
#include "grammar/text_position.h"

namespace {

using dravo::grammar::GrammarError;
using dravo::grammar::ParseTree;
using dravo::grammar::Rule;
using dravo::grammar::SpanNode;

void check(bool condition) {
  if (!condition) std::abort();
}

// Each node lies within its parent and after its previous sibling.
void check_tree(const ParseTree& tree, std::size_t size) {
  const auto& nodes = tree.nodes();
  struct Frame {
    std::size_t end_index, end_offset, cursor;
  };
  std::vector<Frame> open;
  std::size_t top_cursor = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    while (!open.empty() && i >= open.back().end_index) open.pop_back();
    const SpanNode& node = nodes[i];
    check(node.start <= node.end && node.end <= size);
    check(node.after > i && node.after <= nodes.size());
    std::size_t& cursor = open.empty() ? top_cursor : open.back().cursor;
    check(node.start >= cursor);
    if (!open.empty()) check(node.end <= open.back().end_offset);
    cursor = node.end;
    open.push_back({node.after, node.end, node.start});
  }
}

void check_error(const GrammarError& error, std::size_t size) {
  check(error.start <= size);
  check(!dravo::grammar::fmt_grammar_error(error).empty());
}

void run(Rule start, std::string_view text) {
  auto tree = dravo::grammar::TemplateGrammar::parse(start, text);
  if (tree) {
    check_tree(*tree, text.size());
    if (start == Rule::template_ || start == Rule::fill_data_pattern) {
      check(tree->root().rule() == start && tree->root().end() == text.size());
    }
  } else {
    check_error(tree.error(), text.size());
  }
  // Nesting beyond the bound is an error the literal grammar does not know.
  bool too_deep = !tree && tree.error().custom_message.has_value();
  if (text.size() <= 512 && !too_deep) {
    auto reference = dravo::grammar::testing::ReferenceParser(text).parse(start);
    check(tree.has_value() == reference.has_value());
    if (tree) {
      check(tree->nodes() == *reference);
    } else {
      check(tree.error() == reference.error());
    }
  }
  // Without memos small inputs stay cheap enough to compare.
  if (text.size() <= 2048) {
    auto plain = dravo::grammar::internal::Recognizer(text, {.memoize = false}).parse(start);
    check(tree.has_value() == plain.has_value());
    if (tree) {
      check(tree->nodes() == plain->nodes());
    } else {
      check(tree.error() == plain.error());
    }
  }
  // Keeping the full attempt lists from the start changes no result either.
  auto full = dravo::grammar::internal::Recognizer(
                  text, {.max_spans = dravo::grammar::kMaxSpans, .summarize_attempts = false})
                  .parse(start);
  check(tree.has_value() == full.has_value());
  if (tree) {
    check(tree->nodes() == full->nodes());
  } else {
    check(tree.error() == full.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  run(Rule::template_, text);
  if (size <= 256) run(Rule::fill_data_pattern, text);
  // Any rule may start a parse; the first byte picks one for the rest.
  if (size > 0 && size <= 512) {
    run(static_cast<Rule>(data[0] % dravo::grammar::kRuleCount), text.substr(1));
  }
  // Span errors anywhere on character boundaries render.
  if (size > 0) {
    std::size_t start = dravo::grammar::previous_char_start(text, data[0] % (size + 1));
    std::size_t end = dravo::grammar::previous_char_start(text, size - data[size - 1] % (size - start + 1));
    if (start <= end) check_error(dravo::grammar::grammar_error_at_span("m", text, start, end), size);
  }
  return 0;
}
