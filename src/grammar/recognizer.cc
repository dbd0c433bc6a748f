#include "grammar/recognizer.h"

#include <algorithm>
#include <string>

#include "grammar/template_grammar.h"
#include "grammar/text_position.h"

namespace dravo::grammar::internal {

Recognizer::Recognizer(std::string_view text, RecognizerOptions options)
    : text_(text),
      options_(options),
      track_lists_(!options.summarize_attempts),
      // Node indices are stored in 32 bits.
      max_spans_(std::min<std::size_t>(options.max_spans, UINT32_MAX)) {
  // Templates record about one span per two bytes; growing from nothing
  // would copy the list many times over. The buffer is not filled, so what
  // the parse does not reach costs no memory traffic; very large texts start
  // smaller all the same, to keep the address space they claim modest.
  const std::size_t estimate =
      text.size() <= (std::size_t{8} << 20) ? text.size() / 2 : text.size() / 8;
  spans_ = SpanBuffer(std::min(estimate + 16, max_spans_));
}

std::expected<ParseTree, GrammarError> Recognizer::parse(Rule start) {
  bool matched = run_rule(start);
  if (aborted_) {
    return std::unexpected(
        grammar_error_at_position(std::string(abort_message_), text_, abort_pos_));
  }
  if (!matched && !track_lists_) {
    // The same path again, this time gathering the expected rules.
    RecognizerOptions full = options_;
    full.summarize_attempts = false;
    return Recognizer(text_, full).parse(start);
  }
  if (!matched) {
    for (auto* list : {&expected_, &unexpected_}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return std::unexpected(grammar_error_with_rules(std::move(expected_), std::move(unexpected_),
                                                    text_, attempt_pos_));
  }
  return ParseTree(text_, std::move(spans_));
}

void Recognizer::note_in_lists(Rule r, std::size_t s, std::size_t entry_expected,
                               std::size_t entry_unexpected) {
  const std::size_t k = entry_expected + entry_unexpected;
  const std::size_t m = s == attempt_pos_ ? expected_.size() + unexpected_.size() : 0;
  // Exactly one rule was noted at s while r ran: that rule stands for r.
  if (m == k + 1) return;
  if (s == attempt_pos_) {
    expected_.resize(std::min(expected_.size(), entry_expected));
    unexpected_.resize(std::min(unexpected_.size(), entry_unexpected));
  } else if (s > attempt_pos_) {
    expected_.clear();
    unexpected_.clear();
    attempt_pos_ = s;
  }
  if (s == attempt_pos_) {
    (lookahead_ == Lookahead::kNegative ? unexpected_ : expected_).push_back(r);
  }
}

bool Recognizer::at_ascii_case(std::size_t offset, std::string_view s) const {
  if (offset > text_.size() || text_.size() - offset < s.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (fold(text_[offset + i]) != fold(s[i])) return false;
  }
  return true;
}

bool Recognizer::literal_ascii_case(std::string_view s) {
  if (!at_ascii_case(pos_, s)) return false;
  pos_ += s.size();
  return true;
}

bool Recognizer::any() {
  if (at_end()) return false;
  pos_ += char_length_at(text_, pos_);
  return true;
}

void Recognizer::search(Search slot, std::string_view needle) {
  SearchMemo& memo = search_memo_[slot];
  // No occurrence begins in [from, hit), so from any offset in that range the
  // first one is at hit (the end of the text when there is none).
  if (options_.memoize && memo.from <= pos_ && pos_ <= memo.hit) {
    pos_ = memo.hit;
    return;
  }
  std::size_t hit = needle.size() == 1 ? text_.find(needle[0], pos_) : text_.find(needle, pos_);
  if (hit == std::string_view::npos) hit = text_.size();
  memo = {pos_, hit};
  pos_ = hit;
}

void Recognizer::abort_at(std::size_t offset, std::string_view message) {
  if (aborted_) return;
  aborted_ = true;
  abort_pos_ = offset;
  abort_message_ = message;
}

bool Recognizer::run_rule(Rule r) {
  switch (r) {
#define DRAVO_GRAMMAR_DISPATCH(id, name, kind) \
  case Rule::id:                               \
    return id();
    DRAVO_GRAMMAR_RULES(DRAVO_GRAMMAR_DISPATCH)
#undef DRAVO_GRAMMAR_DISPATCH
  }
  return false;
}

bool Recognizer::EOI() {
  return rule(Rule::EOI, [&] { return at_end(); });
}

bool Recognizer::WHITESPACE() {
  return rule(Rule::WHITESPACE, [&] { return whitespace_char(); });
}

}  // namespace dravo::grammar::internal

namespace dravo::grammar {

std::expected<ParseTree, GrammarError> TemplateGrammar::parse(Rule start, std::string_view text) {
  return internal::Recognizer(text, {.memoize = true, .max_spans = kMaxSpans}).parse(start);
}

}  // namespace dravo::grammar
