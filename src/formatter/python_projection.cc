/*
 * Builds the projection of an embedded Python expression: its comparable syntax form plus, for
 * each comment, a description of its trimmed text, the nearest significant tokens before and after
 * it, and whether it shares a line with the token before. `project_python_expression` reads the
 * text through `project_once`, which parses it as a template expression, keeps a text that only
 * closes the wrapper's parentheses as written, and turns any other failure into an error naming
 * the label. While a `PythonFormatMemo` is current, projections and their one-line dumps are
 * remembered under a key built from label and text.
 */
#include "formatter/python_projection.h"

#include "formatter/python_expression.h"
#include "formatter/python_formatter.h"
#include "formatter/text_util.h"
#include "python_syntax/generator.h"
#include "python_syntax/parser.h"

namespace dravo::formatter {
namespace {

namespace ps = python_syntax;

// Gives None without a token, otherwise the token's kind name and its source text joined by ':',
// quoted by `dump_quoted` and wrapped in Some(...).
std::string optional_description(std::string_view text, const ps::Token* token) {
  if (!token) return "None";
  std::string description(ps::token_kind_name(token->kind));
  description += ':';
  description += token->text(text);
  return "Some(" + dump_quoted(description) + ")";
}

}  // namespace

namespace {

// The description of the comment token at `index`, given its neighbours.
std::string describe_comment_at(std::string_view text, const ps::Token& comment, const ps::Token* previous,
                                const ps::Token* next) {
  // Stays false without a previous token or when that token ends after the comment starts;
  // otherwise true only when no line break lies between them, so a comment on a line of its own
  // reports false.
  bool same_line = false;
  if (previous && previous->range.end <= comment.range.start) {
    same_line = find_line_break(text.substr(previous->range.end,
                                            comment.range.start - previous->range.end)) ==
                std::string_view::npos;
  }
  std::string_view body = comment.text(text);
  // One leading "#" is dropped and white space trimmed, so "#  note " and "# note" describe alike.
  if (!body.empty() && body[0] == '#') body.remove_prefix(1);
  std::string out(trim_white_space(body));
  out += '|';
  out += optional_description(text, previous);
  out += same_line ? "|true|" : "|false|";
  out += optional_description(text, next);
  return out;
}

const ps::Token* significant_before(const std::vector<ps::Token>& tokens, size_t index) {
  // The `i-- > 0` loop visits index-1 down to 0 without unsigned wrap-around and yields null when
  // only trivia precede.
  for (size_t i = index; i-- > 0;) {
    if (!is_python_trivia(tokens[i].kind)) return &tokens[i];
  }
  return nullptr;
}

const ps::Token* significant_after(const std::vector<ps::Token>& tokens, size_t index) {
  for (size_t i = index + 1; i < tokens.size(); ++i) {
    if (!is_python_trivia(tokens[i].kind)) return &tokens[i];
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> describe_python_comment(std::string_view text, const std::vector<ps::Token>& tokens,
                                                   ps::TextRange range) {
  // A comment token is described only if its range equals `range` exactly; a range that merely
  // overlaps one finds nothing.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == ps::TokenKind::kComment && tokens[i].range == range) {
      return describe_comment_at(text, tokens[i], significant_before(tokens, i), significant_after(tokens, i));
    }
  }
  return std::nullopt;
}

namespace {

std::expected<AttrValueProjection, ProjectionError> project_once(std::string_view text,
                                                                 std::string_view label);

}  // namespace

std::expected<AttrValueProjection, ProjectionError> project_python_expression(std::string_view text,
                                                                              std::string_view label) {
  PythonFormatMemo* memo = PythonFormatMemo::current();
  if (!memo) return project_once(text, label);
  // This lookup uses the text alone, and on a hit it answers before the label-keyed cache is
  // consulted.
  if (const PythonValue* known = memo->parsed_projections.find(text)) return *known;
  // The key carries the label as well as the text, since an error's message names the label.
  return memo->projections.remember(memo->buffered_key(label, text), [&] { return project_once(text, label); });
}

std::expected<std::string, ProjectionError> project_python_expression_one_line(std::string_view text,
                                                                              std::string_view label) {
  const auto dump = [&]() -> std::expected<std::string, ProjectionError> {
    auto value = project_python_expression(text, label);
    if (!value) return std::unexpected(std::move(value).error());
    return dump_attr_value_one_line(*value);
  };
  PythonFormatMemo* memo = PythonFormatMemo::current();
  if (!memo) return dump();
  return memo->projection_dumps.remember(memo->buffered_key(label, text), dump);
}

PythonValue project_parsed_python(std::string_view text, const ps::ParsedExpression& parsed) {
  PythonValue value;
  value.syntax = ps::comparable_form(parsed.expression);
  const auto& tokens = parsed.tokens;
  // Without comments the projection is the syntax alone and both neighbour passes are skipped.
  if (!has_comment_token(tokens)) return value;
  // One pass in each direction finds every comment's neighbours.
  std::vector<const ps::Token*> next(tokens.size() + 1, nullptr);
  // next[i] is the first non-trivia token at or after i; the extra null slot at the end lets the
  // last comment look up next[i + 1].
  for (size_t i = tokens.size(); i-- > 0;) next[i] = is_python_trivia(tokens[i].kind) ? next[i + 1] : &tokens[i];
  const ps::Token* previous = nullptr;
  // `previous` moves only on non-trivia, non-comment tokens, so consecutive comments share the
  // same preceding token.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == ps::TokenKind::kComment) {
      value.comments.push_back(describe_comment_at(text, tokens[i], previous, next[i + 1]));
    } else if (!is_python_trivia(tokens[i].kind)) {
      previous = &tokens[i];
    }
  }
  return value;
}

namespace {

// The projection of a text kept as written: the text itself, behind a "#",
// which starts no comparable form.
PythonValue project_as_written(std::string_view text) {
  PythonValue value;
  value.syntax = "#as written:";
  value.syntax += text;
  return value;
}

std::expected<AttrValueProjection, ProjectionError> project_once(std::string_view text,
                                                                 std::string_view label) {
  auto parsed = parse_template_expression(text);
  if (parsed) return project_parsed_python(text, *parsed);
  // `parse_template_expression` refuses a text that closes its wrapper, so that case is recognised
  // only after the parse fails, and it is then kept as written rather than reported.
  if (closes_template_wrapper(text)) return project_as_written(text);
  return std::unexpected(ProjectionError::python_projection(label, parsed.error().render()));
}

}  // namespace

}  // namespace dravo::formatter
