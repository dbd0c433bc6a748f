#include "fluent/parser.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "fluent/tree_json.h"
#include "fluent/utf8.h"

namespace dravo::fluent {
namespace {

constexpr int kEof = -1;

// Calls with up to this many named arguments find a repeated name by a
// scan of those before it, without a set of them to make.
constexpr std::size_t kScannedNames = 8;

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_identifier_char(int c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '-';
}

// Function names are upper case: [A-Z][A-Z0-9_-]*.
bool is_function_name(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-';
  });
}

// A character that may start the text of a continuation line; "[", "*" and
// "." there begin a variant key or an attribute instead.
bool is_indented_char(int c) {
  return c != kEof && c != '{' && c != '}' && c != '[' && c != '*' && c != '.';
}

bool is_blank_byte(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// Only these may begin an entry; Junk runs up to a line that starts with one.
bool may_begin_entry(char c) { return c == '#' || c == '-' || is_letter(c); }

// The raw material of a pattern, kept until the indentation common to its
// lines is known.
struct PatternPiece {
  enum class Kind { kText, kLineEnd, kIndent, kPlaceable };
  Kind kind;
  std::size_t start = 0;
  std::size_t end = 0;
  std::optional<Placeable> placeable;
};

// The farthest point a parse reached before failing, and why it failed there.
struct Failure {
  std::size_t pos = 0;
  std::string message;
};

// A run of comment lines of one level, not yet placed: it may still grow or
// be attached to the message or term right below it.
struct PendingComment {
  int level = 1;
  Comment comment;
};

class Parser {
 public:
  explicit Parser(std::shared_ptr<const std::string> source)
      : source_(std::move(source)), s_(*source_) {}

  ParseResult run();

 private:
  // Cursor.
  int peek(std::size_t ahead = 0) const { return char_at(pos_ + ahead); }
  int char_at(std::size_t p) const {
    return p < s_.size() ? static_cast<unsigned char>(s_[p]) : kEof;
  }
  // The length of the LF or CR LF at p; 0 elsewhere, also at the end.
  std::size_t line_end_length(std::size_t p) const {
    if (p < s_.size() && s_[p] == '\n') return 1;
    if (p + 1 < s_.size() && s_[p] == '\r' && s_[p + 1] == '\n') return 2;
    return 0;
  }
  void skip_blank_inline() {
    while (peek() == ' ') ++pos_;
  }
  // Spaces and line ends.
  void skip_blank() {
    for (;;) {
      if (peek() == ' ') {
        ++pos_;
      } else if (std::size_t n = line_end_length(pos_)) {
        pos_ += n;
      } else {
        return;
      }
    }
  }
  bool consume_line_end_or_eof() {
    if (pos_ >= s_.size()) return true;
    std::size_t n = line_end_length(pos_);
    pos_ += n;
    return n > 0;
  }
  std::size_t after_line(std::size_t p) const {
    std::size_t lf = s_.find('\n', p);
    return lf == std::string_view::npos ? s_.size() : lf + 1;
  }
  SourceText slice(std::size_t start, std::size_t end) const {
    return SourceText::slice(source_, start, end);
  }

  // Failures: every sub-parser that fails records why and returns nullopt
  // (or false).
  std::nullopt_t fail(std::size_t pos, std::string message);
  bool failed(std::size_t pos, std::string message) {
    fail(pos, std::move(message));
    return false;
  }

  // Entries.
  std::size_t most_entries() const;
  bool skip_blank_line();
  void parse_comment_line(std::optional<PendingComment>& pending);
  std::optional<Message> parse_message();
  std::optional<Term> parse_term();
  std::optional<Pattern> parse_assignment(const char* what);
  std::optional<std::size_t> finish_entry();
  std::vector<Attribute> parse_attributes();
  std::optional<Attribute> parse_attribute();
  void flush_comment(std::optional<PendingComment>& pending);
  template <typename EntryNode>
  void add_entry(EntryNode node, std::optional<PendingComment>& pending);
  void add_junk(std::size_t start);

  // Patterns.
  Pattern parse_pattern(int depth);
  bool parse_block_start(int depth);
  Pattern build_pattern(std::span<PatternPiece> pieces) const;

  // Expressions.
  std::optional<Identifier> parse_identifier();
  std::optional<std::optional<Identifier>> parse_attribute_accessor();
  std::optional<Placeable> parse_placeable(int depth);
  std::optional<SelectExpression> parse_select(InlineExpression selector,
                                               int depth);
  bool parse_variants(int depth);
  std::optional<VariantKey> parse_variant_key();
  std::optional<InlineExpression> parse_inline_expression(int depth);
  std::optional<InlineExpression> parse_reference(int depth);
  std::optional<StringLiteral> parse_string_literal();
  NumberLiteral parse_number_literal();
  bool call_follows() const;
  std::optional<CallArguments> parse_call_arguments(int depth);

  std::shared_ptr<const std::string> source_;
  std::string_view s_;
  std::size_t pos_ = 0;
  // The farthest failure since the current entry began, and the one that a
  // successful entry left behind when it backtracked over a broken attribute
  // or block placeable; that one explains the Junk that follows.
  std::optional<Failure> entry_failure_;
  std::optional<Failure> carried_failure_;
  // The pieces of the patterns being parsed, as a stack: a pattern's pieces
  // follow those of the patterns it is nested in, and go when it is built.
  // One block serves every pattern of the resource.
  std::vector<PatternPiece> pieces_;
  // The variants of the selects being parsed, as a stack like pieces_: a
  // select's list of variants is made once, at their number.
  std::vector<Variant> variants_;
  // The expressions of the placeables, made in blocks.
  BoxMaker<Expression> expressions_;
  ParseResult result_;
};

std::nullopt_t Parser::fail(std::size_t pos, std::string message) {
  if (!entry_failure_ || pos > entry_failure_->pos) {
    entry_failure_ = Failure{pos, std::move(message)};
  }
  return std::nullopt;
}

ParseResult Parser::run() {
  result_.resource.source = source_;
  if (std::size_t bad = find_invalid_utf8(s_); bad != std::string_view::npos) {
    result_.errors.push_back({bad, bad + 1, "invalid UTF-8"});
    result_.resource.body.push_back(Junk{slice(0, s_.size())});
    return std::move(result_);
  }
  result_.resource.body.reserve(most_entries());
  std::optional<PendingComment> pending;
  while (pos_ < s_.size()) {
    if (skip_blank_line()) {
      flush_comment(pending);
      continue;
    }
    const std::size_t start = pos_;
    if (entry_failure_) carried_failure_ = std::move(entry_failure_);
    entry_failure_.reset();
    const int c = peek();
    if (c == '#') {
      parse_comment_line(pending);
      if (pos_ != start) continue;
    } else if (c == '-') {
      if (auto term = parse_term()) {
        add_entry(std::move(*term), pending);
        continue;
      }
    } else if (is_letter(c)) {
      if (auto message = parse_message()) {
        add_entry(std::move(*message), pending);
        continue;
      }
    } else {
      fail(start, "expected a message, a term or a comment");
    }
    flush_comment(pending);
    add_junk(start);
  }
  flush_comment(pending);
  return std::move(result_);
}

// Each line that begins with "-" or a letter begins an entry (a message, a
// term or Junk), and each run of comment lines begins at most one: the list
// of entries is made once at about its size instead of grown step by step.
std::size_t Parser::most_entries() const {
  std::size_t entries = 0;
  bool after_comment = false;
  for (std::size_t line = 0; line < s_.size(); line = after_line(line)) {
    const bool comment = s_[line] == '#';
    entries += comment ? !after_comment : may_begin_entry(s_[line]);
    after_comment = comment;
  }
  return entries;
}

bool Parser::skip_blank_line() {
  std::size_t p = pos_;
  while (p < s_.size() && s_[p] == ' ') ++p;
  if (p < s_.size() && line_end_length(p) == 0) return false;
  pos_ = p + line_end_length(p);
  return true;
}

// "#", "##" or "###", then the end of the line or a space and the text.
// Leaves the cursor in place when the line is not a comment.
void Parser::parse_comment_line(std::optional<PendingComment>& pending) {
  const std::size_t start = pos_;
  int level = 0;
  while (level < 3 && peek(level) == '#') ++level;
  std::size_t text_start = start + level;
  std::size_t text_end = text_start;
  if (char_at(text_start) == ' ') {
    text_start += 1;
    text_end = s_.find('\n', text_start);
    if (text_end == std::string_view::npos) {
      text_end = s_.size();
    } else if (text_end > text_start && s_[text_end - 1] == '\r') {
      --text_end;
    }
  } else if (char_at(text_start) != kEof && line_end_length(text_start) == 0) {
    fail(text_start, "expected a space or a line end after the comment marker");
    return;
  }
  pos_ = text_end;
  consume_line_end_or_eof();
  if (pending && pending->level != level) flush_comment(pending);
  if (!pending) pending = PendingComment{level, Comment{{}, {start, text_end}}};
  pending->comment.content.push_back(slice(text_start, text_end));
  pending->comment.span.end = text_end;
}

void Parser::flush_comment(std::optional<PendingComment>& pending) {
  if (!pending) return;
  Comment& comment = pending->comment;
  auto& body = result_.resource.body;
  switch (pending->level) {
    case 1:
      body.emplace_back(std::move(comment));
      break;
    case 2:
      body.emplace_back(GroupComment{std::move(comment)});
      break;
    default:
      body.emplace_back(ResourceComment{std::move(comment)});
      break;
  }
  pending.reset();
}

// A "#" comment on the lines right above a message or term belongs to it.
template <typename EntryNode>
void Parser::add_entry(EntryNode node,
                       std::optional<PendingComment>& pending) {
  if (pending && pending->level == 1) {
    node.span.start = pending->comment.span.start;
    node.comment = std::move(pending->comment);
    pending.reset();
  }
  flush_comment(pending);
  result_.resource.body.emplace_back(std::move(node));
}

void Parser::add_junk(std::size_t start) {
  std::size_t end = after_line(start);
  while (end < s_.size() && !may_begin_entry(s_[end])) end = after_line(end);
  result_.resource.body.push_back(Junk{slice(start, end)});

  // Explain the Junk by the farthest failure that lies inside it.
  Failure failure =
      entry_failure_.value_or(Failure{start, "expected a message, a term or a comment"});
  if (carried_failure_ && carried_failure_->pos >= start &&
      carried_failure_->pos < end && carried_failure_->pos > failure.pos) {
    failure = std::move(*carried_failure_);
  }
  carried_failure_.reset();
  entry_failure_.reset();
  // A failure past the Junk happened on a line that begins the next entry:
  // what was missing is missing at the end of the Junk's own content.
  std::size_t error_start = failure.pos;
  std::size_t error_end = failure.pos;
  if (failure.pos < end) {
    error_end += utf8_length_at(s_, failure.pos);
  } else {
    error_start = end;
    while (error_start > start && is_blank_byte(s_[error_start - 1])) --error_start;
    error_end = error_start;
  }
  result_.errors.push_back({error_start, error_end, std::move(failure.message)});
  pos_ = end;
}

std::optional<Message> Parser::parse_message() {
  const std::size_t start = pos_;
  auto id = parse_identifier();
  if (!id) return std::nullopt;
  auto pattern = parse_assignment("message");
  if (!pattern) return std::nullopt;
  std::vector<Attribute> attributes = parse_attributes();
  if (pattern->elements.empty() && attributes.empty()) {
    return fail(pos_, "expected a value or an attribute for the message");
  }
  auto end = finish_entry();
  if (!end) return std::nullopt;
  Message message{std::move(*id), std::nullopt, std::move(attributes),
                  std::nullopt, {start, *end}};
  if (!pattern->elements.empty()) message.value = std::move(*pattern);
  return message;
}

std::optional<Term> Parser::parse_term() {
  const std::size_t start = pos_;
  ++pos_;  // "-"
  auto id = parse_identifier();
  if (!id) return std::nullopt;
  auto pattern = parse_assignment("term");
  if (!pattern) return std::nullopt;
  if (pattern->elements.empty()) return fail(pos_, "expected a value for the term");
  std::vector<Attribute> attributes = parse_attributes();
  auto end = finish_entry();
  if (!end) return std::nullopt;
  return Term{std::move(*id), std::move(*pattern), std::move(attributes),
              std::nullopt, {start, *end}};
}

// After an identifier: "=" between optional spaces, then the pattern, which
// is empty when there is none.
std::optional<Pattern> Parser::parse_assignment(const char* what) {
  skip_blank_inline();
  if (peek() != '=') {
    return fail(pos_, std::string("expected \"=\" after the ") + what + " identifier");
  }
  ++pos_;
  skip_blank_inline();
  return parse_pattern(0);
}

// An entry ends with its line; returns where its content ended.
std::optional<std::size_t> Parser::finish_entry() {
  const std::size_t end = pos_;
  if (consume_line_end_or_eof()) return end;
  if (peek() == '}') return fail(pos_, "unbalanced \"}\" in text; write {\"}\"} for a brace");
  return fail(pos_, "expected the end of the line");
}

// Attributes follow on later lines, each starting with ".". A broken
// attribute is not part of its entry: the entry ends before it, and the
// attribute's line becomes Junk.
std::vector<Attribute> Parser::parse_attributes() {
  std::vector<Attribute> attributes;
  for (;;) {
    const std::size_t save = pos_;
    std::size_t n = line_end_length(pos_);
    if (n == 0) break;
    pos_ += n;
    skip_blank();
    std::optional<Attribute> attribute;
    if (peek() == '.') attribute = parse_attribute();
    if (!attribute) {
      pos_ = save;
      break;
    }
    attributes.push_back(std::move(*attribute));
  }
  return attributes;
}

std::optional<Attribute> Parser::parse_attribute() {
  ++pos_;  // "."
  auto id = parse_identifier();
  if (!id) return std::nullopt;
  auto pattern = parse_assignment("attribute");
  if (!pattern) return std::nullopt;
  if (pattern->elements.empty()) return fail(pos_, "expected a value for the attribute");
  return Attribute{std::move(*id), std::move(*pattern)};
}

// A pattern runs on over continuation lines: indented text, or a placeable
// (indented or not). It ends before a line end that no such line follows, and
// before a "{" that does not open a well-formed placeable.
Pattern Parser::parse_pattern(int depth) {
  const std::size_t mark = pieces_.size();
  for (;;) {
    const int c = peek();
    if (c == kEof || c == '}') break;
    if (c == '{') {
      const std::size_t brace = pos_;
      auto placeable = parse_placeable(depth);
      if (!placeable) {
        pos_ = brace;
        break;
      }
      pieces_.push_back({PatternPiece::Kind::kPlaceable, brace, pos_,
                         std::move(placeable)});
    } else if (line_end_length(pos_) > 0) {
      if (!parse_block_start(depth)) break;
    } else {
      const std::size_t start = pos_;
      while (peek() != kEof && peek() != '{' && peek() != '}' &&
             line_end_length(pos_) == 0) {
        ++pos_;
      }
      pieces_.push_back({PatternPiece::Kind::kText, start, pos_, std::nullopt});
    }
  }
  Pattern pattern =
      build_pattern(std::span<PatternPiece>(pieces_).subspan(mark));
  pieces_.resize(mark);
  return pattern;
}

// At a line end inside a pattern: takes the blank lines and the indentation
// of the next line when that line continues the pattern. A continuation that
// is a malformed placeable is left unread, ending the pattern.
bool Parser::parse_block_start(int depth) {
  std::vector<PatternPiece>& pieces = pieces_;
  const std::size_t mark = pieces.size();
  const std::size_t line_end = pos_;
  std::size_t p = pos_;
  std::size_t line_start = p;
  for (std::size_t n; (n = line_end_length(p)) > 0;) {
    pieces.push_back({PatternPiece::Kind::kLineEnd, p, p + n, std::nullopt});
    line_start = p + n;
    p = line_start;
    while (p < s_.size() && s_[p] == ' ') ++p;
  }
  const int c = char_at(p);
  const bool placeable = c == '{';
  if (!placeable && !(p > line_start && is_indented_char(c))) {
    pieces.resize(mark);
    return false;
  }
  pieces.push_back({PatternPiece::Kind::kIndent, line_start, p, std::nullopt});
  pos_ = p;
  if (placeable) {
    auto node = parse_placeable(depth);
    if (!node) {
      pieces.resize(mark);
      pos_ = line_end;
      return false;
    }
    pieces.push_back(
        {PatternPiece::Kind::kPlaceable, p, pos_, std::move(node)});
  }
  return true;
}

// Slices the text one line at a time, leaving out the indentation common to
// all continuation lines, the blank lines before the first content, and the
// spaces at the very end.
Pattern Parser::build_pattern(std::span<PatternPiece> pieces) const {
  std::size_t common_indent = std::string_view::npos;
  for (const PatternPiece& piece : pieces) {
    if (piece.kind == PatternPiece::Kind::kIndent) {
      common_indent = std::min(common_indent, piece.end - piece.start);
    }
  }
  Pattern pattern;
  // A text element begins after each placeable and line end, and one more
  // before them: at most that many elements, and as many on a line of
  // text and placeables.
  std::size_t most = 1;
  for (const PatternPiece& piece : pieces)
    most += piece.kind == PatternPiece::Kind::kPlaceable ? 2 : piece.kind == PatternPiece::Kind::kLineEnd;
  pattern.elements.reserve(std::min(most, pieces.size()));
  std::optional<Span> run;
  auto flush = [&] {
    if (run && run->end > run->start) {
      pattern.elements.emplace_back(TextElement{slice(run->start, run->end)});
    }
    run.reset();
  };
  auto extend = [&](std::size_t start, std::size_t end) {
    if (run && run->end == start) {
      run->end = end;
    } else {
      flush();
      run = Span{start, end};
    }
  };
  bool has_content = false;
  for (PatternPiece& piece : pieces) {
    switch (piece.kind) {
      case PatternPiece::Kind::kText:
        extend(piece.start, piece.end);
        has_content = true;
        break;
      case PatternPiece::Kind::kIndent:
        extend(piece.start + common_indent, piece.end);
        has_content = true;
        break;
      case PatternPiece::Kind::kLineEnd:
        if (!has_content) break;
        extend(piece.start, piece.end);
        flush();
        break;
      case PatternPiece::Kind::kPlaceable:
        flush();
        pattern.elements.emplace_back(std::move(*piece.placeable));
        has_content = true;
        break;
    }
  }
  flush();
  if (!pattern.elements.empty()) {
    if (auto* last = std::get_if<TextElement>(&pattern.elements.back())) {
      std::size_t start = last->value.start();
      std::size_t end = last->value.end();
      while (end > start && s_[end - 1] == ' ') --end;
      if (end == start) {
        pattern.elements.pop_back();
      } else {
        last->value = slice(start, end);
      }
    }
  }
  return pattern;
}

std::optional<Identifier> Parser::parse_identifier() {
  if (!is_letter(peek())) return fail(pos_, "expected an identifier");
  const std::size_t start = pos_;
  while (is_identifier_char(peek())) ++pos_;
  return Identifier{slice(start, pos_)};
}

// An optional ".name"; nullopt only when a "." is not followed by a name.
std::optional<std::optional<Identifier>> Parser::parse_attribute_accessor() {
  if (peek() != '.') return std::optional<Identifier>();
  ++pos_;
  auto id = parse_identifier();
  if (!id) return std::nullopt;
  return std::optional<Identifier>(std::move(*id));
}

std::optional<Placeable> Parser::parse_placeable(int depth) {
  if (!placeable_fits(depth)) return fail(pos_, "placeables are nested too deeply");
  ++pos_;  // "{"
  skip_blank();
  const std::size_t start = pos_;
  auto expression = parse_inline_expression(depth + 1);
  if (!expression) return std::nullopt;
  skip_blank();
  const auto& value = expression->value;
  if (peek() == '-' && peek(1) == '>') {
    const char* problem = nullptr;
    if (std::holds_alternative<MessageReference>(value)) {
      problem = "message references cannot be used as selectors";
    } else if (const auto* term = std::get_if<TermReference>(&value);
               term && !term->attribute) {
      problem = "term values cannot be used as selectors";
    } else if (std::holds_alternative<Placeable>(value)) {
      problem = "placeables cannot be used as selectors";
    }
    if (problem) return fail(start, problem);
    pos_ += 2;
    auto select = parse_select(std::move(*expression), depth + 1);
    if (!select) return std::nullopt;
    return Placeable{expressions_.make(Expression{std::move(*select)})};
  }
  if (const auto* term = std::get_if<TermReference>(&value);
      term && term->attribute) {
    return fail(start, "term attributes can only be used as selectors");
  }
  if (peek() != '}') return fail(pos_, "expected \"}\"");
  ++pos_;
  return Placeable{expressions_.make(Expression{std::move(*expression)})};
}

// After "->": variants on the following lines, exactly one of them marked
// "*" as the default, then a line end and the closing "}".
std::optional<SelectExpression> Parser::parse_select(InlineExpression selector,
                                                     int depth) {
  skip_blank_inline();
  const std::size_t mark = variants_.size();
  const bool read = parse_variants(depth);
  SelectExpression select{std::move(selector), {}};
  if (read) {
    select.variants.assign(std::make_move_iterator(variants_.begin() + mark),
                           std::make_move_iterator(variants_.end()));
  }
  variants_.erase(variants_.begin() + mark, variants_.end());
  if (!read) return std::nullopt;
  std::size_t n = line_end_length(pos_);
  if (n == 0) {
    return fail(pos_, pos_ < s_.size() ? "expected a line end after the variants"
                                       : "expected \"}\"");
  }
  pos_ += n;
  skip_blank();
  if (peek() != '}') return fail(pos_, "expected \"}\"");
  ++pos_;
  return select;
}

// The variants of a select, onto variants_; false, with the failure
// recorded, when they do not parse.
bool Parser::parse_variants(int depth) {
  const std::size_t mark = variants_.size();
  std::optional<std::size_t> default_start;
  for (;;) {
    const std::size_t save = pos_;
    std::size_t n = line_end_length(pos_);
    if (n == 0) break;
    pos_ += n;
    skip_blank();
    const std::size_t start = pos_;
    const bool is_default = peek() == '*';
    if (is_default) ++pos_;
    if (peek() != '[') {
      if (is_default) return failed(pos_, "expected \"[\" after \"*\"");
      pos_ = save;
      break;
    }
    if (is_default && default_start) {
      return failed(start, "a select expression has only one default variant");
    }
    if (is_default) default_start = start;
    auto key = parse_variant_key();
    if (!key) return false;
    skip_blank_inline();
    Pattern value = parse_pattern(depth);
    if (value.elements.empty()) return failed(pos_, "expected a value for the variant");
    variants_.push_back(Variant{std::move(*key), std::move(value), is_default});
  }
  if (variants_.size() == mark) return failed(pos_, "expected a variant on the next line");
  if (!default_start) return failed(pos_, "expected a default variant marked with \"*\"");
  return true;
}

std::optional<VariantKey> Parser::parse_variant_key() {
  ++pos_;  // "["
  skip_blank();
  std::optional<VariantKey> key;
  if (is_digit(peek()) || (peek() == '-' && is_digit(peek(1)))) {
    key = parse_number_literal();
  } else if (auto id = parse_identifier()) {
    key = std::move(*id);
  } else {
    return std::nullopt;
  }
  skip_blank();
  if (peek() != ']') return fail(pos_, "expected \"]\" after the variant key");
  ++pos_;
  return key;
}

std::optional<InlineExpression> Parser::parse_inline_expression(int depth) {
  const int c = peek();
  if (c == '"') {
    auto literal = parse_string_literal();
    if (!literal) return std::nullopt;
    return InlineExpression{std::move(*literal)};
  }
  if (is_digit(c) || (c == '-' && is_digit(peek(1)))) {
    return InlineExpression{parse_number_literal()};
  }
  if (c == '{') {
    auto placeable = parse_placeable(depth);
    if (!placeable) return std::nullopt;
    return InlineExpression{std::move(*placeable)};
  }
  if (c == '$') {
    ++pos_;
    auto id = parse_identifier();
    if (!id) return std::nullopt;
    return InlineExpression{VariableReference{std::move(*id)}};
  }
  if (c == '-' || is_letter(c)) return parse_reference(depth);
  return fail(pos_, "expected an expression");
}

// A term reference "-name", a message reference "name", each with an
// optional ".attribute", or a function call "NAME(...)"; terms may take
// arguments too.
std::optional<InlineExpression> Parser::parse_reference(int depth) {
  const std::size_t start = pos_;
  const bool is_term = peek() == '-';
  if (is_term) ++pos_;
  auto id = parse_identifier();
  if (!id) return std::nullopt;
  auto attribute = parse_attribute_accessor();
  if (!attribute) return std::nullopt;
  const bool has_call = call_follows();
  if (is_term) {
    TermReference term{std::move(*id), std::move(*attribute), std::nullopt};
    if (has_call) {
      term.arguments = parse_call_arguments(depth);
      if (!term.arguments) return std::nullopt;
    }
    return InlineExpression{std::move(term)};
  }
  if (!has_call) {
    return InlineExpression{MessageReference{std::move(*id), std::move(*attribute)}};
  }
  if (*attribute) return fail(start, "message attributes cannot take arguments");
  if (!is_function_name(id->name.text())) {
    return fail(start, "function names are upper case; messages cannot take arguments");
  }
  auto arguments = parse_call_arguments(depth);
  if (!arguments) return std::nullopt;
  return InlineExpression{FunctionReference{std::move(*id), std::move(*arguments)}};
}

// The characters between the quotes, escapes validated but kept as written.
std::optional<StringLiteral> Parser::parse_string_literal() {
  ++pos_;  // opening quote
  const std::size_t start = pos_;
  for (;;) {
    const int c = peek();
    if (c == '"') break;
    if (c == kEof || line_end_length(pos_) > 0) {
      return fail(pos_, "unterminated string literal");
    }
    if (c != '\\') {
      ++pos_;
      continue;
    }
    const int escaped = peek(1);
    std::size_t digits = escaped == 'u' ? 4 : escaped == 'U' ? 6 : 0;
    if (digits == 0 && escaped != '"' && escaped != '\\') {
      return fail(pos_, "unknown escape sequence");
    }
    for (std::size_t i = 0; i < digits; ++i) {
      if (!is_hex_digit(peek(2 + i))) {
        return fail(pos_ + 2 + i, "expected a hexadecimal digit in the escape sequence");
      }
    }
    pos_ += 2 + digits;
  }
  StringLiteral literal{slice(start, pos_)};
  ++pos_;  // closing quote
  return literal;
}

// -? digits (. digits)?; the caller has seen the first digit.
NumberLiteral Parser::parse_number_literal() {
  const std::size_t start = pos_;
  if (peek() == '-') ++pos_;
  while (is_digit(peek())) ++pos_;
  if (peek() == '.' && is_digit(peek(1))) {
    ++pos_;
    while (is_digit(peek())) ++pos_;
  }
  return NumberLiteral{slice(start, pos_)};
}

// Arguments may be separated from the callee by blank space, even lines.
bool Parser::call_follows() const {
  std::size_t p = pos_;
  for (;;) {
    if (char_at(p) == ' ') {
      ++p;
    } else if (std::size_t n = line_end_length(p)) {
      p += n;
    } else {
      return char_at(p) == '(';
    }
  }
}

std::optional<CallArguments> Parser::parse_call_arguments(int depth) {
  skip_blank();
  if (!call_fits(depth)) return fail(pos_, "calls are nested too deeply");
  ++pos_;  // "("
  skip_blank();
  CallArguments arguments;
  // The names so far, once there are more than a few to scan.
  std::unordered_set<std::string_view> names;
  auto repeats = [&](std::string_view name) {
    if (arguments.named.size() < kScannedNames) {
      return std::any_of(arguments.named.begin(), arguments.named.end(),
                         [&](const NamedArgument& named) { return named.name.name.text() == name; });
    }
    if (names.empty()) {
      for (const NamedArgument& named : arguments.named) names.insert(named.name.name.text());
    }
    return !names.insert(name).second;
  };
  while (peek() != ')') {
    const std::size_t start = pos_;
    std::optional<Identifier> name;
    if (is_letter(peek())) {
      name = parse_identifier();
      skip_blank();
      if (peek() == ':') {
        ++pos_;
        skip_blank();
      } else {
        name.reset();
        pos_ = start;
      }
    }
    if (!name && !arguments.named.empty()) {
      return fail(start, "positional arguments must come before named arguments");
    }
    auto value = parse_inline_expression(depth + 1);
    if (!value) return std::nullopt;
    if (name) {
      if (repeats(name->name.text())) {
        return fail(start, "named arguments must be unique");
      }
      arguments.named.push_back(NamedArgument{std::move(*name), std::move(*value)});
    } else {
      arguments.positional.push_back(std::move(*value));
    }
    skip_blank();
    if (peek() == ',') {
      ++pos_;
      skip_blank();
    } else if (peek() != ')') {
      return fail(pos_, "expected \",\" or \")\" in the arguments");
    }
  }
  ++pos_;  // ")"
  return arguments;
}

}  // namespace

std::string debug_string(const ParseError& error) {
  std::string out = "ParseError { start: " + std::to_string(error.start) +
                    ", end: " + std::to_string(error.end) + ", message: ";
  write_json_string(error.message, out);
  return out + " }";
}

ParseResult parse_resource(std::shared_ptr<const std::string> source) {
  return Parser(std::move(source)).run();
}

ParseResult parse_resource(std::string_view source) {
  return parse_resource(std::make_shared<const std::string>(source));
}

}  // namespace dravo::fluent
