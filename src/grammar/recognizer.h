// The recursive-descent recogniser behind TemplateGrammar (internal).
//
// One member function per rule, over a small PEG runtime: rule invocation
// with atomicity, lookahead, span recording and attempt tracking; sequences
// with implicit-whitespace skip points; repetition; lookahead.
//
// A few memos keep hostile input linear without changing any result: failed
// stop-literal searches, unclosed one-quote strings, and the bodies of text
// containers and raw elements whose end tag never comes, are not scanned
// again from a later position. `memoize = false` turns them off so that tests
// can compare both ways.
//
// The expected and unexpected rules are needed only when a parse fails, so a
// parse first runs keeping just the furthest attempt offset, where failed
// alternatives that cannot match the next bytes reduce to a move of that
// offset; a failed parse runs again with the full attempt tracking. In that
// first run, elements, tags and expressions of the common simple shapes are
// recorded in one pass, with the spans and furthest attempt offset the
// rules would leave; every other shape takes the rules.

#ifndef DRAVO_GRAMMAR_RECOGNIZER_H_
#define DRAVO_GRAMMAR_RECOGNIZER_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>
#include <vector>

#include "grammar/grammar_error.h"
#include "grammar/parse_tree.h"
#include "grammar/rule.h"
#include "grammar/template_grammar.h"

namespace dravo::grammar::internal {

struct RecognizerOptions {
  bool memoize = true;
  std::size_t max_spans = SIZE_MAX;
  // false keeps the full attempt lists from the start and so takes none of
  // the shortcuts a parse without them may take; tests compare both ways.
  bool summarize_attempts = true;
};

class Recognizer {
 public:
  Recognizer(std::string_view text, RecognizerOptions options);

  std::expected<ParseTree, GrammarError> parse(Rule start);

 private:
  enum class Atomicity : std::uint8_t { kNonAtomic, kCompoundAtomic, kAtomic };
  enum class Lookahead : std::uint8_t { kNone, kPositive, kNegative };

  // The four text container families share one shape.
  struct Family {
    int index;
    Rule element, start_tag, end_tag, content, text, tag_name;
    std::string_view name;
  };
  static const Family kScript, kStyle, kTextarea, kTitle;

  // Stop-literal searches that are memoised.
  enum Search : int {
    kSearchCommentEnd,    // "-->"
    kSearchGreater,       // ">"
    kSearchHashBrace,     // "#}"
    kSearchDoubleQuote,   // "\""
    kSearchSingleQuote,   // "'"
    kSearchTripleDouble,  // "\"\"\""
    kSearchTripleSingle,  // "'''"
    kSearchCount
  };

  // ---- runtime ----------------------------------------------------------

  // Runs `body` as rule `r`: spans, atomicity and attempt tracking by kind.
  template <class Body>
  bool rule(Rule r, Body&& body);

  // Notes a failed (or, under negative lookahead, matched) rule that was
  // entered at `s` when the lists had the given lengths (0 and 0 unless s was
  // the furthest attempt offset then). Without lists only the furthest
  // offset moves.
  void note_attempt(Rule r, std::size_t s, std::size_t entry_expected,
                    std::size_t entry_unexpected) {
    if (!track_lists_) {
      attempt_pos_ = std::max(attempt_pos_, s);
      return;
    }
    note_in_lists(r, s, entry_expected, entry_unexpected);
  }
  void note_in_lists(Rule r, std::size_t s, std::size_t entry_expected,
                     std::size_t entry_unexpected);

  // The effect of invoking rule `r` when its first test fails at once, before
  // it calls anything: only its own note. Cheaper than the invocation.
  bool fails_at_entry(Rule r);

  // For a rule whose body begins with a literal that is not at the offset:
  // applies the effect of invoking it and returns true, unless the
  // invocation could stop the parse (span limit) or it already stopped;
  // then the caller runs the rule itself.
  bool failed_quickly(Rule r) {
    if (aborted_ || spans_.size() >= max_spans_) return false;
    fails_at_entry(r);
    return true;
  }

  // Whether failures may be summarised as moves of the furthest attempt
  // offset: no lists are kept, spans are recorded under the compound-atomic
  // context of a template, and no skipped rule could reach the span limit.
  bool fast_path_open() const {
    return !track_lists_ && !aborted_ && lookahead_ == Lookahead::kNone &&
           atomicity_ == Atomicity::kCompoundAtomic && spans_.size() + 8 <= max_spans_;
  }
  // Whether spacing and spacing_with_whitespace would fail at the offset at
  // once, before a whitespace byte or a template comment, with only the
  // failure noted there; false where that shortcut is not open.
  bool spacing_fails_here() const {
    if (!fast_path_open() || at_end()) return false;
    const char c = text_[pos_];
    return !is_whitespace(c) && c != '{';
  }
  // A failure noted at `offset` and nothing else.
  bool noted_failure_at(std::size_t offset) {
    attempt_pos_ = std::max(attempt_pos_, offset);
    return false;
  }

  // Runs `f`; on failure restores the offset and drops its spans.
  template <class F>
  bool sequence(F&& f) {
    std::size_t pos = pos_, spans = spans_.size();
    if (f()) return true;
    pos_ = pos;
    spans_.truncate(spans);
    return false;
  }

  // &f (positive) or !f: consumes nothing and records nothing.
  template <class F>
  bool lookahead(bool positive, F&& f) {
    Lookahead saved = lookahead_;
    std::size_t pos = pos_, spans = spans_.size();
    if (positive) {
      lookahead_ = saved == Lookahead::kNegative ? Lookahead::kNegative : Lookahead::kPositive;
    } else {
      lookahead_ = saved == Lookahead::kNegative ? Lookahead::kPositive : Lookahead::kNegative;
    }
    bool matched = f();
    lookahead_ = saved;
    pos_ = pos;
    spans_.truncate(spans);
    return positive ? matched : !matched;
  }

  // e*, with a skip point between repetitions.
  template <class F>
  void zero_or_more(F&& e) {
    if (!e()) return;
    for (;;) {
      std::size_t before = pos_;
      if (!sequence([&] {
            skip();
            return e();
          })) {
        return;
      }
      if (pos_ == before) return;  // an empty match would repeat forever
    }
  }

  // e+.
  template <class F>
  bool one_or_more(F&& e) {
    if (!e()) return false;
    zero_or_more(e);
    return true;
  }

  // Implicit whitespace: consumed only while the atomicity is non-atomic.
  void skip() {
    if (atomicity_ != Atomicity::kNonAtomic) return;
    while (pos_ < text_.size() && is_whitespace(text_[pos_])) ++pos_;
  }

  static bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  bool at_end() const { return pos_ >= text_.size(); }
  bool at(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
  bool at_char(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool literal(std::string_view s) {
    if (!at(s)) return false;
    pos_ += s.size();
    return true;
  }
  bool literal_ascii_case(std::string_view s);
  // Whether `s` stands at `offset`, ASCII letter case ignored.
  bool at_ascii_case(std::size_t offset, std::string_view s) const;
  bool any();
  bool whitespace_char() {
    if (pos_ >= text_.size() || !is_whitespace(text_[pos_])) return false;
    ++pos_;
    return true;
  }
  // Moves to the first occurrence of `needle` at or after the offset, or to
  // the end: the effect of (!needle ANY)*.
  void search(Search slot, std::string_view needle);

  // Stops the whole parse with a custom error at `offset`.
  void abort_at(std::size_t offset, std::string_view message);

  // ---- shared shapes ----------------------------------------------------

  // open name (spacing_with_whitespace html_attribute)* spacing* close...
  template <class Name>
  bool tag_shape(std::string_view open, Name&& name, std::string_view close,
                 std::string_view close2 = {});
  bool container_element(const Family& f);
  bool container_start_tag(const Family& f);
  bool container_end_tag(const Family& f);
  bool container_content(const Family& f);
  bool container_text(const Family& f);
  bool container_tag_name(const Family& f);
  bool container_known_to_fail(const Family& f, std::size_t content_start) const;
  // Where failures need no lists: records a start, end or self-closing tag
  // at the "<" at the offset whose attributes are names with optional
  // values, apart by whitespace, and returns true; the spans, the offset
  // and the furthest attempt are what html_tag would leave. Any other shape
  // (template comments in the tag, a value missing after "=", the end of
  // the text, the span limit near) returns false and changes nothing.
  bool simple_tag();
  // Where failures need no lists: records a template element of a simple
  // shape (text, a simple tag, expression, comment or text container) as
  // template_element would, and returns true; any other element returns
  // false and changes nothing the parse reads.
  bool simple_element();
  // An expression at "{{" whose Python is runs of characters that only
  // python_other_char takes and closed one-quote strings, closed by "}}".
  // With as_element, inside its template_element span; without, as the
  // content of a text container holds it.
  bool simple_expression(bool as_element);
  // A closed template comment at "{#", with or without its element span.
  bool simple_comment(bool as_element);
  // simple_element's text container (script, style, textarea, title) whose
  // tags have the simple shape, the end tag no attributes or spacing, and
  // whose content is text, closed comments and expressions of the simple
  // shape.
  bool simple_container();
  // Where the text rule's run from `pos` ends.
  std::size_t text_run_end(std::size_t pos) const;
  // From the end of a tag name at `from`: records the attributes of the
  // simple shape and the whitespace after them, and returns where the ">"
  // or "/>" that follows begins; or 0 where another shape follows, leaving
  // spans for the caller to drop.
  std::size_t simple_attributes(std::size_t from);
  // One attribute of that shape at `from`, recorded; where it ends, or 0.
  std::size_t simple_attribute(std::size_t from);
  // html_raw / html_text_container.
  bool raw_or_container();
  // Whether a raw element or text container name begins at `offset`.
  bool raw_or_container_name_at(std::size_t offset) const;
  // A byte that begins a character which, inside python_expr, only
  // python_other_char can take.
  static bool is_plain_python_char(char c) {
    return c != '#' && c != '"' && c != '\'' && c != '{' && c != '}';
  }
  bool python_other_run();
  // A one-quote Python string: the quote, escapes, the closing quote.
  bool python_one_quote_string(char quote, std::size_t& unclosed_from);
  // Inside python_expr where failures need no lists: records a closed
  // one-quote string at the offset as the alternatives would and returns
  // true; false, changing nothing the parse reads, for anything else.
  bool closed_quote_string(char quote);

  // ---- rules ------------------------------------------------------------
  bool run_rule(Rule r);

  bool EOI();
  bool template_();
  bool template_element();
  bool html_comment();
  bool html_comment_content();
  bool html_directive();
  bool directive_content();
  bool html_processing_instruction();
  bool processing_instruction_content();
  bool html_raw();
  bool html_raw_start_tag();
  bool html_raw_end_tag();
  bool html_raw_content();
  bool html_raw_tag_name();
  bool html_text_container();
  bool html_script() { return container_element(kScript); }
  bool html_script_start_tag() { return container_start_tag(kScript); }
  bool html_script_end_tag() { return container_end_tag(kScript); }
  bool html_script_content() { return container_content(kScript); }
  bool html_script_text() { return container_text(kScript); }
  bool html_script_tag_name() { return container_tag_name(kScript); }
  bool html_style() { return container_element(kStyle); }
  bool html_style_start_tag() { return container_start_tag(kStyle); }
  bool html_style_end_tag() { return container_end_tag(kStyle); }
  bool html_style_content() { return container_content(kStyle); }
  bool html_style_text() { return container_text(kStyle); }
  bool html_style_tag_name() { return container_tag_name(kStyle); }
  bool html_textarea() { return container_element(kTextarea); }
  bool html_textarea_start_tag() { return container_start_tag(kTextarea); }
  bool html_textarea_end_tag() { return container_end_tag(kTextarea); }
  bool html_textarea_content() { return container_content(kTextarea); }
  bool html_textarea_text() { return container_text(kTextarea); }
  bool html_textarea_tag_name() { return container_tag_name(kTextarea); }
  bool html_title() { return container_element(kTitle); }
  bool html_title_start_tag() { return container_start_tag(kTitle); }
  bool html_title_end_tag() { return container_end_tag(kTitle); }
  bool html_title_content() { return container_content(kTitle); }
  bool html_title_text() { return container_text(kTitle); }
  bool html_title_tag_name() { return container_tag_name(kTitle); }
  bool html_tag();
  bool html_start_tag();
  bool html_end_tag();
  bool html_self_closing_tag();
  bool html_tag_name();
  bool html_attribute();
  bool html_meta_attribute_name();
  bool html_attribute_name();
  bool html_attribute_value();
  bool double_quoted_value();
  bool single_quoted_value();
  bool unquoted_value();
  bool template_expression();
  bool template_comment();
  bool template_comment_content();
  bool text();
  bool python_expr();
  bool python_comment();
  bool python_str_triple_double();
  bool python_str_triple_single();
  bool python_str_double();
  bool python_str_single();
  bool python_esc();
  bool python_nested_curly();
  bool python_other_char();
  bool fill_data_pattern();
  bool fill_data_destructure();
  bool fill_data_item();
  bool fill_data_rest();
  bool fill_data_field();
  bool fill_data_identifier();
  bool fill_data_ws();
  bool fill_data_ws_required();
  bool spacing();
  // The effect of spacing* over a run of whitespace, in bulk where the
  // failures need no lists; the caller's spacing* takes what is left.
  void whitespace_spacing_run();
  bool spacing_with_whitespace();
  // Inside spacing_with_whitespace after one whitespace byte: the rest of
  // its run, in bulk where the failures need no lists.
  void whitespace_run_in_spacing();
  // Where the run of whitespace bytes from `pos` ends.
  std::size_t whitespace_run_end(std::size_t pos) const;
  bool WHITESPACE();

  // ---- state ------------------------------------------------------------
  std::string_view text_;
  RecognizerOptions options_;
  std::size_t pos_ = 0;
  Atomicity atomicity_ = Atomicity::kNonAtomic;
  Lookahead lookahead_ = Lookahead::kNone;
  SpanBuffer spans_;

  // Attempt tracking: furthest offset, expected and unexpected rules there.
  // The lists matter only when the parse fails, so a first run keeps just
  // the offset (which the memos read) and a failed parse runs again with
  // the lists; both runs take the same path.
  bool track_lists_ = false;
  std::size_t attempt_pos_ = 0;
  std::vector<Rule> expected_;
  std::vector<Rule> unexpected_;

  std::size_t brace_depth_ = 0;
  bool aborted_ = false;
  std::size_t abort_pos_ = 0;
  std::string_view abort_message_;
  std::size_t max_spans_;

  // Memos (see the file comment).
  struct SearchMemo {
    std::size_t from = 1;  // empty range until first used
    std::size_t hit = 0;
  };
  std::array<SearchMemo, kSearchCount> search_memo_{};
  std::size_t double_string_unclosed_from_ = SIZE_MAX;
  std::size_t single_string_unclosed_from_ = SIZE_MAX;
  std::size_t raw_unclosed_from_ = SIZE_MAX;
  struct ContainerMemo {
    bool valid = false;
    std::size_t from = 0;  // where the failed body began
    std::size_t to = 0;    // where it stopped without an end tag
    std::vector<std::pair<std::size_t, std::size_t>> items;  // expressions, comments
  };
  std::array<ContainerMemo, 4> container_memo_{};
  std::vector<std::pair<std::size_t, std::size_t>> content_items_;
};

template <class Body>
bool Recognizer::rule(Rule r, Body&& body) {
  if (aborted_) return false;
  const RuleKind kind = rule_kind(r);
  const bool tracked = kind != RuleKind::kSilent;
  const std::size_t s = pos_;
  const bool at_furthest = track_lists_ && tracked && s == attempt_pos_;
  const std::size_t entry_expected = at_furthest ? expected_.size() : 0;
  const std::size_t entry_unexpected = at_furthest ? unexpected_.size() : 0;

  const Atomicity caller = atomicity_;
  // A compound-atomic rule decides on its span after taking its atomicity;
  // every other kind before its body runs.
  if (kind == RuleKind::kCompoundAtomic) atomicity_ = Atomicity::kCompoundAtomic;
  const bool record =
      tracked && lookahead_ == Lookahead::kNone && atomicity_ != Atomicity::kAtomic;
  const std::size_t index = spans_.size();
  if (record) {
    if (spans_.size() >= max_spans_) {
      abort_at(s, kTooManySpansMessage);
      return false;
    }
    spans_.push(r, s, s, 0);
  }
  if (kind == RuleKind::kAtomic || r == Rule::WHITESPACE) atomicity_ = Atomicity::kAtomic;

  const bool matched = body();
  atomicity_ = caller;
  if (matched) {
    if (record) {
      spans_[index].end = pos_;
      spans_[index].after = static_cast<std::uint32_t>(spans_.size());
    }
  } else {
    pos_ = s;
    spans_.truncate(index);
  }

  if (tracked && matched == (lookahead_ == Lookahead::kNegative)) {
    // Rules run atomic are not noted; a compound-atomic rule never is atomic.
    bool atomic = kind != RuleKind::kCompoundAtomic && caller == Atomicity::kAtomic;
    if (!atomic) note_attempt(r, s, entry_expected, entry_unexpected);
  }
  return matched;
}

inline bool Recognizer::fails_at_entry(Rule r) {
  const RuleKind kind = rule_kind(r);
  if (aborted_ || kind == RuleKind::kSilent || lookahead_ == Lookahead::kNegative) return false;
  if (kind != RuleKind::kCompoundAtomic && atomicity_ == Atomicity::kAtomic) return false;
  // As note_attempt with nothing noted inside: a new furthest offset starts
  // the lists afresh, the same offset appends, an earlier one changes nothing.
  if (!track_lists_) {
    attempt_pos_ = std::max(attempt_pos_, pos_);
    return false;
  }
  note_in_lists(r, pos_, expected_.size(), unexpected_.size());
  return false;
}

template <class Name>
bool Recognizer::tag_shape(std::string_view open, Name&& name, std::string_view close,
                           std::string_view close2) {
  if (!literal(open)) return false;
  skip();
  if (!name()) return false;
  skip();
  if (fast_path_open()) {
    // Attributes of the simple shape in one pass; the furthest attempt is
    // where the close begins, as with simple_tag.
    const std::size_t base = spans_.size();
    const std::size_t close_at = simple_attributes(pos_);
    const std::string_view rest = text_.substr(close_at);
    if (close_at != 0 && rest.starts_with(close) && rest.substr(close.size()).starts_with(close2)) {
      pos_ = close_at + close.size() + close2.size();
      attempt_pos_ = std::max(attempt_pos_, close_at);
      return true;
    }
    spans_.truncate(base);
  }
  zero_or_more([&] {
    return sequence([&] {
      if (spacing_fails_here()) return noted_failure_at(pos_);
      if (!spacing_with_whitespace()) return false;
      skip();
      return html_attribute();
    });
  });
  skip();
  whitespace_spacing_run();
  if (spacing_fails_here()) {
    noted_failure_at(pos_);
  } else {
    zero_or_more([&] { return spacing(); });
  }
  skip();
  if (!literal(close)) return false;
  if (close2.empty()) return true;
  skip();
  return literal(close2);
}

}  // namespace dravo::grammar::internal

#endif  // DRAVO_GRAMMAR_RECOGNIZER_H_
