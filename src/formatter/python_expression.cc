#include "formatter/python_expression.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "formatter/python_formatter.h"
#include "formatter/python_projection.h"
#include "formatter/source_scan.h"
#include "formatter/text_util.h"
#include "python_syntax/generator.h"
#include "python_syntax/parser.h"

namespace dravo::formatter {
namespace {

namespace ps = python_syntax;

FormatError verification(std::string message) {
  return FormatError::make(FormatErrorKind::Verification, std::move(message));
}

std::string describe(std::string_view text, const ps::Token& token) {
  std::string out(ps::token_kind_name(token.kind));
  out += ':';
  out += token.text(text);
  return out;
}

// A candidate that kept the formatter's parentheses around an expression
// written without them moves a comment after the last operand in front of
// the ")". Without them (read as the template parser reads it) the comment
// ends the expression again, as written; that text is returned when its
// comments match.
std::optional<std::string> comments_kept_inside_parentheses(const std::vector<PythonComment>& comments,
                                                            const std::string& syntax,
                                                            std::string_view candidate) {
  if (candidate.size() < 2 || candidate.front() != '(' || candidate.back() != ')') return std::nullopt;
  std::string inner(
      trim_white_space(reindent_provider_output(candidate.substr(1, candidate.size() - 2))));
  auto parsed = parse_template_expression(inner);
  if (!parsed || ps::comparable_form(parsed->expression) != syntax ||
      !python_comments_equal(comments, collect_expression_comments(inner, parsed->tokens))) {
    return std::nullopt;
  }
  return inner;
}

// Whether the formatter's one-line layout of an expression read on its own
// is what flat_expression_text prints from its tree: not for a bare tuple
// or a starred item, which read otherwise inside the formatter's call, nor
// for one with comments.
bool lays_out_as_flat_text(const ps::ParsedExpression& parsed) {
  const ps::Expr& e = parsed.expression;
  if (const auto* tuple = e.as<ps::Tuple>(); (tuple && !tuple->parenthesized) ||
                                             e.kind() == ps::ExprKind::kStarred) {
    return false;
  }
  return !has_comment_token(parsed.tokens);
}

// The expression without its surrounding white space when that is exactly
// the formatter's one-line layout of it and the line fits: the formatter
// would print the call "x((" + it + "))" on one line and hand it back as it
// is (lays_out_as_flat_text).
std::optional<std::string_view> already_laid_out(std::string_view expression,
                                                 const ps::ParsedExpression& parsed, size_t budget) {
  if (!lays_out_as_flat_text(parsed)) return std::nullopt;
  const ps::Expr& e = parsed.expression;
  const std::string_view trimmed = trim_white_space(expression);
  // The call takes five characters of the line width, which is budget + 2.
  if (count_chars(trimmed) + 3 > budget) return std::nullopt;
  const auto flat = flat_expression_text(expression, e);
  if (!flat || *flat != trimmed) return std::nullopt;
  return trimmed;
}

// Whether `expression` is `bare` with spaces around it, on one line and
// without a comment: then both read as the same tokens.
bool is_spaced_line(std::string_view expression, std::string_view bare) {
  const size_t first = expression.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = expression.find_last_not_of(' ');
  return expression.substr(first, last + 1 - first) == bare &&
         bare.find_first_of("\r\n#") == std::string_view::npos;
}

}  // namespace

bool has_comment_token(const std::vector<ps::Token>& tokens) {
  return std::any_of(tokens.begin(), tokens.end(),
                     [](const ps::Token& t) { return t.kind == ps::TokenKind::kComment; });
}

bool is_python_trivia(ps::TokenKind kind) {
  using K = ps::TokenKind;
  return kind == K::kComment || kind == K::kNewline || kind == K::kNonLogicalNewline ||
         kind == K::kIndent || kind == K::kDedent || kind == K::kEndOfFile;
}

bool scan_python_comment_directives(std::string_view text, const std::vector<ps::Token>& tokens) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const ps::Token& t) {
    return t.kind == ps::TokenKind::kComment && is_suppression_comment(t.text(text));
  });
}

bool has_python_suppression_comment(std::string_view text) {
  // A comment starts with "#": without one there is nothing to look for.
  if (text.find('#') == std::string_view::npos) return false;
  auto parsed = parse_template_expression(text);
  return parsed && scan_python_comment_directives(text, parsed->tokens);
}

bool leaves_python_expression_as_written(std::string_view text) {
  if (has_python_suppression_comment(text)) return true;
  if (!may_close_template_wrapper(text)) return false;
  // Every run of the formatter asks again about the same texts.
  PythonFormatMemo* memo = PythonFormatMemo::current();
  if (!memo) return closes_template_wrapper(text);
  return memo->closing_texts.remember(text, [&] { return closes_template_wrapper(text); });
}

std::vector<PythonComment> collect_expression_comments(std::string_view text,
                                                       const std::vector<ps::Token>& tokens) {
  if (!has_comment_token(tokens)) return {};
  // The nearest significant token after each position, found backwards once.
  std::vector<const ps::Token*> next(tokens.size() + 1, nullptr);
  for (size_t i = tokens.size(); i-- > 0;) {
    next[i] = is_python_trivia(tokens[i].kind) ? next[i + 1] : &tokens[i];
  }
  std::vector<PythonComment> comments;
  const ps::Token* previous = nullptr;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const ps::Token& t = tokens[i];
    if (t.kind != ps::TokenKind::kComment) {
      if (!is_python_trivia(t.kind)) previous = &t;
      continue;
    }
    PythonComment c;
    std::string_view body = t.text(text);
    if (!body.empty() && body[0] == '#') body.remove_prefix(1);
    c.text = std::string(trim_white_space(body));
    if (previous) {
      c.before = describe(text, *previous);
      const uint32_t from = previous->range.end;
      c.same_line = from <= t.range.start &&
                    find_line_break(text.substr(from, t.range.start - from)) == std::string_view::npos;
    }
    if (next[i + 1]) c.after = describe(text, *next[i + 1]);
    comments.push_back(std::move(c));
  }
  return comments;
}

bool python_comments_equal(const std::vector<PythonComment>& a, const std::vector<PythonComment>& b) {
  return a == b;
}

std::string reindent_provider_output(std::string_view text) {
  // One line (most expressions) loses only its own indentation.
  if (text.find_first_of("\r\n") == std::string_view::npos) {
    if (trim_white_space(text).empty()) return std::string(text);
    size_t n = 0;
    while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
    if (is_char_boundary(text, n)) text.remove_prefix(n);
    return std::string(text);
  }
  std::string normalized = normalize_newlines(text);
  std::string_view body = normalized;
  while (!body.empty() && body.front() == '\n') body.remove_prefix(1);
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  std::vector<std::string_view> lines;
  for_each_line(body, [&](std::string_view line) { lines.push_back(line); });
  size_t common = SIZE_MAX;
  for (std::string_view line : lines) {
    if (trim_white_space(line).empty()) continue;
    size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
    common = std::min(common, n);
  }
  if (common == SIZE_MAX) common = 0;
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.size() >= common && is_char_boundary(line, common)) line.remove_prefix(common);
    if (i) out += '\n';
    out += line;
  }
  return out;
}

void keep_parsed_projection(std::string_view text, PythonValue projection) {
  if (PythonFormatMemo* memo = PythonFormatMemo::current()) {
    memo->parsed_projections.keep(std::string(text), std::move(projection));
  }
}

FormatError invalid_provider_syntax_error(const ps::SyntaxError& error) {
  return verification(fill_message("Python expression provider returned invalid syntax: {}", error.render()));
}

namespace {

thread_local PythonFormatMemo* current_memo = nullptr;

std::expected<std::string, FormatError> format_expression_once(
    std::string_view expression, size_t budget, std::string_view newline,
    const ps::ParsedExpression* lenient = nullptr);

}  // namespace

PythonFormatMemo::PythonFormatMemo() : outer_(current_memo) { current_memo = this; }
PythonFormatMemo::~PythonFormatMemo() { current_memo = outer_; }
PythonFormatMemo* PythonFormatMemo::current() { return current_memo; }

std::string_view PythonFormatMemo::buffered_key(std::string_view text, size_t budget,
                                                std::string_view newline) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, budget);
  (void)error;  // the buffer holds any size_t
  key_buffer_.assign(text);
  key_buffer_ += '\0';
  key_buffer_.append(digits, end);
  key_buffer_ += newline;
  return key_buffer_;
}

std::string_view PythonFormatMemo::buffered_key(std::string_view label, std::string_view text) {
  key_buffer_.assign(label);
  key_buffer_ += '\0';
  key_buffer_ += text;
  return key_buffer_;
}

namespace {

// The width of the one-line layout of an expression, as the layout prints
// it from its tree (lays_out_as_flat_text); the unbounded width for one
// that a trailing comma keeps expanded.
std::optional<size_t> one_line_width(std::string_view expression, const ps::ParsedExpression& parsed) {
  if (!lays_out_as_flat_text(parsed)) return std::nullopt;
  const FlatLayout flat = flat_expression_layout(expression, parsed.expression);
  if (flat.expanded) return kUnboundedWidth;
  if (!flat.text) return std::nullopt;
  return count_chars(*flat.text);
}

// A width that the one-line layout of `expression` cannot be narrower
// than, read from its characters alone: the layout keeps every token (it is
// proved to) and changes only the white space between them, the
// backslashes that continue lines and, so as not to count on them, the
// parentheses; none of those is counted.
size_t one_line_width_at_least(std::string_view expression) {
  size_t chars = 0;
  for (const char c : expression) {
    switch (c) {
      case ' ': case '\t': case '\f': case '\r': case '\n': case '\\': case '(': case ')':
        break;
      default:
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
  }
  return chars;
}

}  // namespace

std::expected<std::string, FormatError> lay_out_python_expression(std::string_view expression,
                                                                  PieceIndent at, size_t around,
                                                                  size_t broken_width,
                                                                  std::string_view newline) {
  const auto format = [&](size_t budget) { return format_python_expression(expression, budget, newline); };
  // Too wide for its place however it is laid out: formatted once, broken.
  if (!at.fits(one_line_width_at_least(expression) + around)) return format(broken_width);
  // On one line as written, its one-line layout comes cheaply when it is
  // already laid out (the formatter hands it back).
  if (!has_line_break(expression)) return lay_out_value(at, around, broken_width, format);
  // Written over lines: its tree tells whether its one line fits.
  PythonFormatMemo* memo = PythonFormatMemo::current();
  // A page repeats expressions: a width already read needs no reading.
  std::optional<std::optional<size_t>> width;
  if (memo) {
    if (const auto* known = memo->one_line_widths.find(memo->buffered_key("one-line width", expression))) {
      width = *known;
    }
  }
  std::optional<std::expected<ps::ParsedExpression, ps::SyntaxError>> parsed;
  bool read_as_template = false;
  if (!width) {
    parsed = parse_template_expression(expression, &read_as_template);
    width = *parsed && !read_as_template ? one_line_width(expression, **parsed) : std::nullopt;
    if (memo) memo->one_line_widths.keep(std::string(memo->buffered_key("one-line width", expression)), *width);
  }
  const bool reading = parsed && *parsed && !read_as_template;
  return lay_out_value(
      at, around, broken_width,
      [&](size_t budget) {
        return reading ? format_python_expression(expression, **parsed, budget, newline) : format(budget);
      },
      *width);
}

std::expected<std::string, FormatError> format_python_expression(std::string_view expression,
                                                                 size_t budget,
                                                                 std::string_view newline) {
  PythonFormatMemo* memo = PythonFormatMemo::current();
  if (!memo) return format_expression_once(expression, budget, newline);
  return memo->expressions.remember(memo->buffered_key(expression, budget, newline),
                                    [&] { return format_expression_once(expression, budget, newline); });
}

std::expected<std::string, FormatError> format_python_expression(std::string_view expression,
                                                                 const ps::ParsedExpression& parsed,
                                                                 size_t budget,
                                                                 std::string_view newline) {
  PythonFormatMemo* memo = PythonFormatMemo::current();
  if (!memo) return format_expression_once(expression, budget, newline, &parsed);
  return memo->expressions.remember(memo->buffered_key(expression, budget, newline), [&] {
    return format_expression_once(expression, budget, newline, &parsed);
  });
}

namespace {

// `lenient`, when given, is the expression as `parse_expression_leniently`
// read it: the template parser's reading starts with that one.
std::expected<std::string, FormatError> format_expression_once(std::string_view expression,
                                                               size_t budget,
                                                               std::string_view newline,
                                                               const ps::ParsedExpression* lenient) {
  // Only an expression that needs the template parser's own reading may
  // come back without the parentheses that reading supplies.
  bool read_as_template = false;
  std::optional<std::expected<ps::ParsedExpression, ps::SyntaxError>> own;
  if (!lenient) {
    own = parse_template_expression(expression, &read_as_template);
    if (!*own) {
      if (closes_template_wrapper(expression)) return std::string(expression);
      return std::unexpected(verification(fill_message(
          "Dravo accepted a Python expression that the formatter provider rejected: {}",
          own->error().render())));
    }
    lenient = &**own;
  }
  const ps::ParsedExpression* original = lenient;
  // The projection that verification compares is read off this parse too.
  PythonValue projected = project_parsed_python(expression, *original);
  if (!read_as_template) {
    if (const auto same = already_laid_out(expression, *original, budget)) {
      keep_parsed_projection(expression, std::move(projected));
      return std::string(*same);
    }
  }
  const auto comments = collect_expression_comments(expression, original->tokens);
  const std::string syntax = projected.syntax;
  keep_parsed_projection(expression, std::move(projected));
  if (scan_python_comment_directives(expression, original->tokens)) return std::string(expression);

  PythonFormatOptions options;
  options.line_width = budget + 2;
  options.indent_width = 2;
  options.line_ending = std::string(newline);
  // The expression read on its own is laid out inside the call; only when
  // that reading is not the call's (the template parser's own reading, a
  // bare tuple, comments) is the call's module read and formatted.
  std::optional<std::string> wrapped;
  if (!read_as_template) wrapped = format_wrapped_expression(expression, *original, options);
  std::expected<std::string, std::string> printed;
  if (wrapped) {
    printed = std::move(*wrapped);
  } else {
    std::string wrapper = "x((";
    wrapper += newline;
    wrapper += expression;
    wrapper += newline;
    wrapper += "))";
    wrapper += newline;
    auto module = parse_statements_leniently(wrapper);
    if (!module) {
      return std::unexpected(verification(
          fill_message("Python expression wrapper failed to parse: {}", module.error().render())));
    }
    printed = format_parsed_module(wrapper, *module, options);
  }
  if (!printed) return std::unexpected(verification(fill_message("Python provider failed: {}", printed.error())));

  const std::string& out = *printed;
  const size_t tail = 1 + newline.size();
  if (out.size() < 2 + tail || !out.starts_with("x(") ||
      std::string_view(out).substr(out.size() - tail) != ")" + std::string(newline)) {
    return std::unexpected(verification("Python expression provider changed its wrapper structure"));
  }
  const std::string inner = reindent_provider_output(std::string_view(out).substr(2, out.size() - 2 - tail));
  std::string candidate(trim_white_space(inner));
  std::optional<std::expected<ps::ParsedExpression, ps::SyntaxError>> reparsed;
  bool reparsed_as_template = false;
  if (candidate.size() >= 2 && candidate.front() == '(' && candidate.back() == ')') {
    std::string bare(trim_white_space(
        reindent_provider_output(std::string_view(candidate).substr(1, candidate.size() - 2))));
    // The input's own text reads as the input did: no need to parse it again.
    if (bare == expression) {
      if (!read_as_template || !has_line_break(bare)) return bare;
    } else if (!read_as_template && is_spaced_line(expression, bare)) {
      // The same tokens as the input without the spaces around them: they
      // read as the input did.
      return bare;
    } else {
      // Unless the input needed the template parser's own reading, the bare
      // text is taken only when it reads leniently: nothing more is tried.
      bool bare_as_template = false;
      auto bare_parsed = read_as_template ? parse_template_expression(bare, &bare_as_template)
                                          : parse_expression_leniently(bare);
      if (bare_parsed && (!bare_as_template || (read_as_template && !has_line_break(bare)))) {
        candidate = std::move(bare);
        reparsed = std::move(bare_parsed);
        reparsed_as_template = bare_as_template;
      }
    }
  }
  if (!reparsed && candidate == expression) return candidate;
  if (!reparsed) reparsed = parse_template_expression(candidate, &reparsed_as_template);
  if (!*reparsed) return std::unexpected(invalid_provider_syntax_error(reparsed->error()));
  if (syntax != ps::comparable_form((*reparsed)->expression)) {
    return std::unexpected(verification("Python expression provider changed the expression syntax tree"));
  }
  if (!python_comments_equal(comments, collect_expression_comments(candidate, (*reparsed)->tokens))) {
    if (auto inner = comments_kept_inside_parentheses(comments, syntax, candidate)) return *inner;
    return std::unexpected(verification("Python expression provider changed Python comments"));
  }
  if (PythonFormatMemo* memo = PythonFormatMemo::current(); memo && !reparsed_as_template) {
    memo->last_reading_text = candidate;
    memo->last_reading = std::move(**reparsed);
  }
  return candidate;
}

}  // namespace

}  // namespace dravo::formatter
