#include "formatter/python_projection.h"

#include "formatter/python_expression.h"
#include "formatter/python_formatter.h"
#include "formatter/text_util.h"
#include "python_syntax/generator.h"
#include "python_syntax/parser.h"

namespace dravo::formatter {
namespace {

namespace ps = python_syntax;

std::string optional_description(std::string_view text, const ps::Token* token) {
  if (!token) return "None";
  std::string description(ps::token_kind_name(token->kind));
  description += ':';
  description += token->text(text);
  return "Some(" + dump_quoted(description) + ")";
}

}  // namespace

std::optional<std::string> describe_python_comment(std::string_view text, const std::vector<ps::Token>& tokens,
                                                   ps::TextRange range) {
  size_t index = tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == ps::TokenKind::kComment && tokens[i].range == range) {
      index = i;
      break;
    }
  }
  if (index == tokens.size()) return std::nullopt;
  const ps::Token* previous = nullptr;
  for (size_t i = index; i-- > 0;) {
    if (!is_python_trivia(tokens[i].kind)) {
      previous = &tokens[i];
      break;
    }
  }
  const ps::Token* next = nullptr;
  for (size_t i = index + 1; i < tokens.size(); ++i) {
    if (!is_python_trivia(tokens[i].kind)) {
      next = &tokens[i];
      break;
    }
  }
  bool same_line = false;
  if (previous && previous->range.end <= range.start) {
    same_line = text.substr(previous->range.end, range.start - previous->range.end).find_first_of("\r\n") ==
                std::string_view::npos;
  }
  std::string_view body = tokens[index].text(text);
  if (!body.empty() && body[0] == '#') body.remove_prefix(1);
  std::string out(trim_white_space(body));
  out += '|';
  out += optional_description(text, previous);
  out += same_line ? "|true|" : "|false|";
  out += optional_description(text, next);
  return out;
}

std::expected<AttrValueProjection, ProjectionError> project_python_expression(std::string_view text,
                                                                              std::string_view label) {
  auto parsed = parse_expression_leniently(text);
  if (!parsed) return std::unexpected(ProjectionError::python_projection(label, parsed.error().render()));
  PythonValue value;
  value.syntax = ps::comparable_form(parsed->expression);
  for (const auto& token : parsed->tokens) {
    if (token.kind != ps::TokenKind::kComment) continue;
    if (auto description = describe_python_comment(text, parsed->tokens, token.range)) {
      value.comments.push_back(std::move(*description));
    }
  }
  return value;
}

}  // namespace dravo::formatter
