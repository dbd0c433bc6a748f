#include "template/python_adapter.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "grammar/text_position.h"
#include "python_syntax/ast.h"
#include "sandbox/parse.h"
#include "sandbox/rewriter.h"
#include "sandbox/simple_expression.h"
#include "sandbox/transform.h"

namespace dravo::template_parser {
namespace {

namespace ps = python_syntax;
using syntax_tree::Comment;
using syntax_tree::Token;

// "(None for " before the loop clause.
constexpr std::string_view kLoopPrefix = "(None for ";
constexpr std::size_t kLoopPrefixLength = kLoopPrefix.size();

// `content`, the text of a token at [start, end) of `text`, as a view that
// lives as long as `text`: its bytes there when they are `content`, else a
// copy kept in `kept` (created on first use).
std::string_view view_in(std::string_view text, std::size_t start, std::size_t end,
                         std::string_view content, std::shared_ptr<syntax_tree::TextStore>& kept) {
  if (content.empty()) return {};
  if (start <= end && end <= text.size() && end - start == content.size()) {
    const std::string_view own = text.substr(start, end - start);
    if (own == content) return own;
  }
  if (!kept) kept = std::make_shared<syntax_tree::TextStore>();
  return kept->keep(content);
}

// A sandbox record of `text` as a token, positions passed on as the sandbox
// counted them (a lone CR ends a line there).
Token to_token(const sandbox::NameRecord& record, std::string_view text,
               std::shared_ptr<syntax_tree::TextStore>& kept) {
  return Token{view_in(text, record.start_index, record.end_index, record.content, kept),
               record.start_index, record.end_index,
               {record.line_col.line, record.line_col.column}};
}

syntax_tree::List<Token> to_tokens(const std::vector<sandbox::NameRecord>& records,
                             std::string_view text,
                             std::shared_ptr<syntax_tree::TextStore>& kept) {
  syntax_tree::List<Token> tokens;
  tokens.reserve(records.size());
  for (const sandbox::NameRecord& record : records) {
    tokens.push_back(to_token(record, text, kept));
  }
  return tokens;
}

syntax_tree::List<Comment> to_comments(const std::vector<sandbox::CommentRecord>& records,
                                 std::string_view text,
                                 std::shared_ptr<syntax_tree::TextStore>& kept) {
  syntax_tree::List<Comment> comments;
  comments.reserve(records.size());
  for (const sandbox::CommentRecord& record : records) {
    comments.push_back(
        Comment{to_token(record.token, text, kept), to_token(record.value, text, kept)});
  }
  return comments;
}

std::string_view slice(std::string_view text, ps::TextRange range) {
  if (range.start > range.end || range.end > text.size()) return {};
  return text.substr(range.start, range.end - range.start);
}

std::size_t unwrap(std::size_t offset) {
  return offset > kLoopPrefixLength ? offset - kLoopPrefixLength : 0;
}

// Appends the names bound by one `for` target, left to right.
std::expected<void, std::string> collect_targets(const ps::Expr& target, std::string_view wrapped,
                                                 std::string_view each,
                                                 const grammar::LineIndex& each_lines,
                                                 syntax_tree::List<Token>& names,
                                                 std::shared_ptr<syntax_tree::TextStore>& kept) {
  const ps::Expr* node = &target;
  while (const ps::Starred* starred = node->as<ps::Starred>()) node = starred->value.get();
  if (node->as<ps::Name>()) {
    const std::size_t start = unwrap(node->range.start);
    const std::size_t end = unwrap(node->range.end);
    grammar::LineColumn at = each_lines.at(start);
    names.push_back(Token{view_in(each, start, end, slice(wrapped, node->range), kept), start, end,
                          {at.line, at.column}});
    return {};
  }
  if (const ps::Tuple* tuple = node->as<ps::Tuple>()) {
    for (const ps::Expr& element : tuple->elements) {
      auto collected = collect_targets(element, wrapped, each, each_lines, names, kept);
      if (!collected) return collected;
    }
    return {};
  }
  return std::unexpected(
      "Invalid expression type in loop variable: expected variable name, tuple, or starred "
      "expression, but found: Discriminant(" +
      std::to_string(static_cast<int>(node->kind())) + ")");
}

// The free names of an iterable or condition at `range` of the wrapped text
// that no enclosing clause binds, positioned in `each`.
std::expected<void, std::string> collect_reads(const PythonLanguage& python,
                                               std::string_view wrapped, ps::TextRange range,
                                               std::string_view each,
                                               const grammar::LineIndex& each_lines,
                                               const std::set<std::string, std::less<>>& bound,
                                               syntax_tree::List<Token>& used,
                                               std::shared_ptr<syntax_tree::TextStore>& kept) {
  auto analysis = python.parse_expression(slice(wrapped, range));
  if (!analysis) return std::unexpected(std::move(analysis).error());
  const std::size_t base = unwrap(range.start);
  for (Token& read : analysis->variable_references) {
    if (bound.contains(read.content())) continue;
    const std::size_t start = read.start_index() + base;
    const std::size_t end = read.end_index() + base;
    grammar::LineColumn at = each_lines.at(start);
    read.set(view_in(each, start, end, read.content(), kept), start, end, {at.line, at.column});
    used.push_back(std::move(read));
  }
  return {};
}

// As collect_reads, from `clause_part`, the iterable or condition as parsed
// within the whole loop clause, without parsing its text again. The names
// are those that the analysis of its own text finds, in the same order; when
// that analysis would fail, collect_reads runs it for its message.
std::expected<void, std::string> collect_parsed_reads(
    const PythonLanguage& python, std::string_view wrapped, ps::Expr& clause_part,
    std::string_view each, const grammar::LineIndex& each_lines,
    const std::set<std::string, std::less<>>& bound, syntax_tree::List<Token>& used,
    std::shared_ptr<syntax_tree::TextStore>& kept) {
  sandbox::SandboxTransformer reads(0, /*rewrite=*/false);
  const ps::TextRange range = clause_part.range;
  reads.visit_expr(clause_part);
  if (reads.error()) {
    return collect_reads(python, wrapped, range, each, each_lines, bound, used, kept);
  }
  std::vector<sandbox::RecordedName> names = reads.variable_references();
  std::stable_sort(names.begin(), names.end(),
                   [](const sandbox::RecordedName& a, const sandbox::RecordedName& b) {
                     return a.start < b.start;
                   });
  for (const sandbox::RecordedName& name : names) {
    std::string_view text = slice(wrapped, {name.start, name.end});
    if (bound.contains(text)) continue;
    const std::size_t start = unwrap(name.start);
    const std::size_t end = unwrap(name.end);
    grammar::LineColumn at = each_lines.at(start);
    used.push_back(Token{view_in(each, start, end, text, kept), start, end, {at.line, at.column}});
  }
  return {};
}

}  // namespace

std::expected<ExpressionAnalysis, std::string> PythonLanguage::parse_expression(
    std::string_view text) const {
  ExpressionAnalysis analysis;
  // Most template expressions are simple enough to be read without a tree,
  // into a list that the thread keeps from one expression to the next.
  thread_local std::vector<sandbox::NameRecord> simple;
  if (sandbox::read_simple_expression(text, simple)) {
    analysis.variable_references = to_tokens(simple, text, analysis.kept);
    return analysis;
  }
  // A text without an expression (empty, blank, or only comments) is
  // refused here as the sandbox refuses it: a blank attribute value never
  // reaches the language (the tree's checks refuse it in their own words).
  auto out = sandbox::analyze_expression_tree(text);
  if (!out) return std::unexpected(std::move(out).error());
  analysis.variable_references = to_tokens(out->variable_references, text, analysis.kept);
  analysis.assigned_names = to_tokens(out->assigned_names, text, analysis.kept);
  analysis.comments = to_comments(out->comments, text, analysis.kept);
  return analysis;
}

std::expected<LoopAnalysis, std::string> PythonLanguage::extract_loop_variables(
    std::string_view each) const {
  // Most clauses ("item in items") are read without a syntax tree, into
  // lists that the thread keeps from one clause to the next.
  thread_local sandbox::SimpleLoop simple;
  if (sandbox::read_simple_loop(each, simple)) {
    LoopAnalysis result;
    result.loop_variables = to_tokens(simple.targets, each, result.kept);
    result.used_variables = to_tokens(simple.reads, each, result.kept);
    return result;
  }
  std::string wrapped;
  wrapped.reserve(each.size() + kLoopPrefixLength + 2);
  wrapped += kLoopPrefix;
  wrapped += each;
  wrapped += "\n)";
  auto parsed = sandbox::parse_python_expression(wrapped, each, kLoopPrefixLength);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  ps::GeneratorExp* generator = parsed->expression.as<ps::GeneratorExp>();
  if (!generator) {
    return std::unexpected(
        "Tag '<d-for>' 'each' attribute must be a comprehension expression (e.g., 'target in "
        "iterable' or 'x in range(3) for y in range(2) if x > y').");
  }

  // Positions in `each` are looked up once per name: one index, not a scan.
  const grammar::LineIndex each_lines(each);
  LoopAnalysis result;
  std::vector<std::vector<std::string>> clause_names;
  for (const ps::Comprehension& clause : generator->generators) {
    syntax_tree::List<Token> names;
    auto collected =
        collect_targets(*clause.target, wrapped, each, each_lines, names, result.kept);
    if (!collected) return std::unexpected(std::move(collected).error());
    if (names.empty()) {
      return std::unexpected(
          "Tag '<d-for>' 'each' attribute: each 'for ... in ...' clause must have at least one "
          "loop variable.");
    }
    std::vector<std::string>& texts = clause_names.emplace_back();
    for (Token& name : names) {
      texts.push_back(std::string(name.content()));
      result.loop_variables.push_back(std::move(name));
    }
  }

  std::set<std::string, std::less<>> bound;
  for (std::size_t i = 0; i < generator->generators.size(); ++i) {
    ps::Comprehension& clause = generator->generators[i];
    auto iterable = collect_parsed_reads(*this, wrapped, *clause.iter, each, each_lines, bound,
                                         result.used_variables, result.kept);
    if (!iterable) return std::unexpected(std::move(iterable).error());
    bound.insert(clause_names[i].begin(), clause_names[i].end());
    for (ps::Expr& condition : clause.ifs) {
      auto read = collect_parsed_reads(*this, wrapped, condition, each, each_lines, bound,
                                       result.used_variables, result.kept);
      if (!read) return std::unexpected(std::move(read).error());
    }
  }
  return result;
}

}  // namespace dravo::template_parser
