// The state of one template parse, handed to every builder and check.
//
// The top-level context of parse_template has all offsets 0. A template
// valued attribute is parsed with a nested context that shares the rules,
// language, source text and attribute definitions of its parent and carries
// the attribute value's position, so that every position the nested parse
// produces is a position in the caller's complete string.
#ifndef DRAVO_TEMPLATE_PARSER_CONTEXT_H_
#define DRAVO_TEMPLATE_PARSER_CONTEXT_H_

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grammar/parse_tree.h"
#include "grammar/text_position.h"
#include "syntax_tree/tag_rules.h"
#include "syntax_tree/list.h"
#include "syntax_tree/token.h"
#include "syntax_tree/tree_text.h"
#include "template/expression_language.h"
#include "template/expression_memo.h"
#include "template/parser_error.h"
#include "template/tag_rules_builtin.h"  // TagRulesMap

namespace dravo::template_parser {

// Lines and columns of the text the grammar ran over, for pair tokens.
//
// In a text of ASCII bytes only (most templates) every byte is a character:
// the first lookup finds where the lines start, and each lookup then finds
// its line from the previous one (or by search) and its column by
// subtraction.
//
// Other texts are asked for mostly in increasing order, so a lookup resumes
// from the previous one when it lies further on, and asks the index
// otherwise. The scans share a budget of a few times the text's length, so
// that lookups jumping back and forth cost no more than the index; the
// index is built only when first asked, which a walk in source order never
// does.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text)
      : text_(text), scan_budget_(kBudgetPerByte * text.size() + kMaxScan) {}
  // The same offset again (an attribute and its name start together) is
  // answered here; every other lookup moves the cursor.
  grammar::LineColumn at(std::size_t offset) {
    if (offset == offset_ && offset <= text_.size()) return position_;
    // Most lookups of an ASCII text stay on the line of the previous one.
    if (kind_ == Kind::kAscii && !line_starts_.empty() && offset >= line_starts_[line_] &&
        offset < line_starts_[line_ + 1] && offset <= text_.size()) {
      offset_ = offset;
      position_ = {line_ + 1, offset - line_starts_[line_] + 1};
      return position_;
    }
    return move_to(offset);
  }

 private:
  enum class Kind : unsigned char { kUnknown, kAscii, kOther };

  grammar::LineColumn move_to(std::size_t offset);
  void classify();
  grammar::LineColumn ascii_at(std::size_t offset);
  grammar::LineColumn scan_to(std::size_t offset);
  static constexpr std::size_t kMaxScan = 256;
  static constexpr std::size_t kBudgetPerByte = 4;
  // Lines a lookup steps over before it searches instead.
  static constexpr std::size_t kMaxLineSteps = 8;
  const grammar::LineIndex& index();

  std::string_view text_;
  std::size_t scan_budget_;
  std::optional<grammar::LineIndex> index_;
  std::size_t offset_ = 0;
  grammar::LineColumn position_;
  Kind kind_ = Kind::kUnknown;
  // The starts of an ASCII text's lines (0, then one past each line feed),
  // closed by the largest offset; empty for a single line. line_ is the
  // 0-based line of offset_.
  std::vector<std::size_t> line_starts_;
  std::size_t line_ = 0;
};


// Attribute token range (start_index, end_index) to the variables defined
// inside that attribute's template value.
using AttributeDefinitions =
    std::map<std::pair<std::size_t, std::size_t>, syntax_tree::List<syntax_tree::Token>>;

struct ParserContext {
  std::shared_ptr<const TagRulesMap> rules;
  // The parse's expression language, each distinct text analysed once.
  std::shared_ptr<ExpressionMemo> expressions;
  // The complete template and the copies of token texts that are not its
  // bytes; the parsed tree keeps it.
  std::shared_ptr<syntax_tree::TreeText> text;
  std::shared_ptr<AttributeDefinitions> attribute_definitions;
  std::size_t line_offset = 0;    // added to the line of every grammar pair
  std::size_t column_offset = 0;  // added to the column of pairs on the first line
  std::size_t byte_offset = 0;    // added to every byte offset of a pair

  // Lines of the text the grammar ran over; set by build_template for the
  // duration of its walk.
  LineCursor* grammar_lines = nullptr;

  std::string_view source() const { return text->source(); }
  // `content`, the text of a token at [start, end), as a view of the tree's
  // own bytes, for a token whose content views a text that the tree does not
  // keep (an analysis result).
  std::string_view anchor(std::string_view content, std::size_t start, std::size_t end) const {
    return text->anchor(content, start, end);
  }

  // The context of a template nested in an attribute value token.
  ParserContext nested_at(const syntax_tree::Token& value) const;
};

// A failure located at [start, end) of the complete template string, or a
// message error when that range does not fit it.
TemplateParseError span_error(const ParserContext& ctx, std::string message, std::size_t start,
                              std::size_t end);

// The same at a pair's span (relative to the grammar's text), shifted by the
// context's byte offset.
TemplateParseError pair_error(const ParserContext& ctx, std::string message,
                              const grammar::RuleSpan& pair);

// The same at a token (already absolute).
TemplateParseError token_error(const ParserContext& ctx, std::string message,
                               const syntax_tree::Token& token);

// The token of a pair with absolute positions: its text, its span plus the
// byte offset, its line plus the line offset and, on the first line of the
// grammar's text, its column plus the column offset.
// Inline: a parse asks it for nearly every span it keeps.
inline syntax_tree::Token pair_token(const grammar::RuleSpan& pair, const ParserContext& ctx) {
  // The span is read once, before the cursor moves.
  const std::size_t start = pair.start();
  const std::size_t end = pair.end();
  const std::string_view text = pair.text();
  const grammar::LineColumn at =
      ctx.grammar_lines ? ctx.grammar_lines->at(start) : pair.start_position();
  const std::size_t column = at.line == 1 ? at.column + ctx.column_offset : at.column;
  return syntax_tree::Token{
      text, start + ctx.byte_offset, end + ctx.byte_offset, {at.line + ctx.line_offset, column}};
}

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_PARSER_CONTEXT_H_
