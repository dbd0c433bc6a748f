// Document structure, raw elements, text containers, tags, attributes and the
// spacing inside tags.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "grammar/byte_class.h"
#include "grammar/recognizer.h"
#include "grammar/text_position.h"

namespace dravo::grammar::internal {
namespace {

// Where the run from `pos` ends: before a byte of class `stops`, or before
// "{#". Every stop is ASCII, so stepping byte by byte stops where stepping by
// characters would.
std::size_t run_end(std::string_view text, std::size_t pos, ByteClass stops) {
  const std::size_t size = text.size();
  for (; pos < size; ++pos) {
    if (!(byte_class(text[pos]) & stops)) continue;
    if (text[pos] != '{' || (pos + 1 < size && text[pos + 1] == '#')) break;
  }
  return pos;
}

}  // namespace

const Recognizer::Family Recognizer::kScript = {
    0, Rule::html_script, Rule::html_script_start_tag, Rule::html_script_end_tag,
    Rule::html_script_content, Rule::html_script_text, Rule::html_script_tag_name, "script"};
const Recognizer::Family Recognizer::kStyle = {
    1, Rule::html_style, Rule::html_style_start_tag, Rule::html_style_end_tag,
    Rule::html_style_content, Rule::html_style_text, Rule::html_style_tag_name, "style"};
const Recognizer::Family Recognizer::kTextarea = {
    2, Rule::html_textarea, Rule::html_textarea_start_tag, Rule::html_textarea_end_tag,
    Rule::html_textarea_content, Rule::html_textarea_text, Rule::html_textarea_tag_name,
    "textarea"};
const Recognizer::Family Recognizer::kTitle = {
    3, Rule::html_title, Rule::html_title_start_tag, Rule::html_title_end_tag,
    Rule::html_title_content, Rule::html_title_text, Rule::html_title_tag_name, "title"};

// ---- document structure ----------------------------------------------------

bool Recognizer::template_() {
  return rule(Rule::template_, [&] {
    // zero_or_more, without its skip points and restores: the rule is
    // compound-atomic, so nothing is skipped, and an element consumes at
    // least one byte or fails without a trace.
    while (template_element()) {
    }
    skip();
    return EOI();
  });
}

bool Recognizer::template_element() {
  if (fast_path_open() && !at_end() && simple_element()) return true;
  return rule(Rule::template_element, [&] {
    if (fast_path_open() && !at_end()) {
      // The alternatives that cannot match the first bytes fail there, and
      // only that failure is kept: every markup form but at a "<", the
      // comment, directive and instruction but before a "!" or "?", the two
      // template forms but at a "{".
      const char c = text_[pos_];
      const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
      if (c == '<' && next != '!' && next != '?') {
        noted_failure_at(pos_);
        return raw_or_container() || html_tag() || text();
      }
      if (c != '<') {
        noted_failure_at(pos_);
        if (c != '{') return text();
        return template_expression() || template_comment() || text();
      }
    }
    return html_comment() || html_directive() || html_processing_instruction() ||
           raw_or_container() || html_tag() || template_expression() || template_comment() ||
           text();
  });
}

bool Recognizer::simple_element() {
  const std::size_t from = pos_;
  const char c = text_[from];
  const char next = from + 1 < text_.size() ? text_[from + 1] : '\0';
  if (c == '<') {
    // A tag, unless a raw element or text container may begin here: the
    // alternatives before html_tag fail at the "<" or the byte after it,
    // before the end of the tag.
    if (!is_ascii_letter(next) && next != '/') return false;
    if (raw_or_container_name_at(from + 1)) return simple_container();
    const std::size_t element = spans_.push(Rule::template_element, from, from, 0);
    if (!simple_tag()) {
      spans_.truncate(element);
      return false;
    }
    spans_[element].end = pos_;
    spans_[element].after = static_cast<std::uint32_t>(spans_.size());
    return true;
  }
  if (c == '{' && next == '{') return simple_expression(true);
  if (c == '{' && next == '#') return simple_comment(true);
  // Text: every other alternative fails at its first byte.
  spans_.push(Rule::template_element, from, from, spans_.size() + 2);
  const std::size_t text = spans_.push(Rule::text, from, from, spans_.size() + 1);
  pos_ = text_run_end(from);
  spans_[text - 1].end = pos_;
  spans_[text].end = pos_;
  attempt_pos_ = std::max(attempt_pos_, from);
  return true;
}

bool Recognizer::simple_container() {
  // The alternatives before the family that matches fail at the "<" or the
  // name; inside the element no rule is entered beyond the ">" of its end
  // tag, where the end tag's attribute loop fails last.
  const std::string_view text = text_;
  const std::size_t size = text.size();
  const std::size_t from = pos_;
  const Family* family = nullptr;
  for (const Family* f : {&kScript, &kStyle, &kTextarea, &kTitle}) {
    if (at_ascii_case(from + 1, f->name)) {
      family = f;
      break;
    }
  }
  // A raw element, or a family with a failed body on record, whose memo the
  // general path reads.
  if (family == nullptr || container_memo_[family->index].valid) return false;
  const Family& f = *family;
  const std::size_t attempt = attempt_pos_;
  const std::size_t first = spans_.push(Rule::template_element, from, from, 0);
  spans_.push(Rule::html_text_container, from, from, 0);
  spans_.push(f.element, from, from, 0);
  const std::size_t start_tag = spans_.push(f.start_tag, from, from, 0);
  const std::size_t name_end = from + 1 + f.name.size();
  spans_.push(f.tag_name, from + 1, name_end, spans_.size() + 1);
  const std::size_t start_close = simple_attributes(name_end);
  // The end tag "</name>" at `at`, without attributes or spacing: 1 if it
  // is there, 0 if no end tag can begin there, -1 if one may (other shape).
  auto end_tag_at = [&](std::size_t at) {
    if (!at_ascii_case(at + 2, f.name)) return 0;
    const std::size_t after = at + 2 + f.name.size();
    return after < size && text[after] == '>' ? 1 : -1;
  };
  std::size_t p = start_close + 1;
  if (start_close != 0 && text[start_close] == '>') {
    spans_[start_tag].end = p;
    spans_[start_tag].after = static_cast<std::uint32_t>(spans_.size());
    const std::size_t content = spans_.push(f.content, p, p, 0);
    for (;;) {
      if (p >= size || spans_.size() + 16 > max_spans_) break;
      const char c = text[p];
      const char next = p + 1 < size ? text[p + 1] : '\0';
      pos_ = p;
      if (c == '{' && next == '{') {
        if (!simple_expression(false)) break;
        p = pos_;
        continue;
      }
      if (c == '{' && next == '#') {
        if (!simple_comment(false)) break;
        p = pos_;
        continue;
      }
      // (!(end_tag / "{{" / "{#") ANY)+, as container_text.
      std::size_t q = p;
      int end_tag = 0;
      for (; q < size; ++q) {
        const char b = text[q];
        if (b == '<' && q + 1 < size && text[q + 1] == '/' && (end_tag = end_tag_at(q)) != 0) break;
        if (b == '{' && q + 1 < size && (text[q + 1] == '{' || text[q + 1] == '#')) break;
      }
      if (end_tag < 0 || q == size || (q == p && end_tag == 0)) break;
      if (q > p) spans_.push(f.text, p, q, spans_.size() + 1);
      p = q;
      if (end_tag == 0) continue;
      // The end tag.
      spans_[content].end = p;
      spans_[content].after = static_cast<std::uint32_t>(spans_.size());
      const std::size_t close = p + 2 + f.name.size();
      spans_.push(f.end_tag, p, close + 1, spans_.size() + 2);
      spans_.push(f.tag_name, p + 2, close, spans_.size() + 1);
      for (std::size_t i = first; i < first + 3; ++i) {
        spans_[i].end = close + 1;
        spans_[i].after = static_cast<std::uint32_t>(spans_.size());
      }
      pos_ = close + 1;
      attempt_pos_ = std::max(attempt_pos_, close);
      return true;
    }
  }
  spans_.truncate(first);
  pos_ = from;
  attempt_pos_ = attempt;
  return false;
}

bool Recognizer::raw_or_container() {
  if (fast_path_open()) {
    // Where no such name follows "<", each of the five start tags fails at
    // the "<" or at the name after it; only that failure is kept.
    if (!at_char('<')) return noted_failure_at(pos_);
    if (!raw_or_container_name_at(pos_ + 1)) return noted_failure_at(pos_ + 1);
  }
  return html_raw() || html_text_container();
}

bool Recognizer::raw_or_container_name_at(std::size_t offset) const {
  // Each name begins with "d", "s" or "t", in either case.
  const char first = offset < text_.size() ? static_cast<char>(text_[offset] | 0x20) : '\0';
  switch (first) {
    case 'd':
      return text_.substr(offset).starts_with("d-raw");
    case 's':
      // "script" and "style" go on with "c" and "t"; most names do not.
      if (offset + 1 >= text_.size()) return false;
      switch (text_[offset + 1] | 0x20) {
        case 'c': return at_ascii_case(offset, kScript.name);
        case 't': return at_ascii_case(offset, kStyle.name);
        default: return false;
      }
    case 't':
      // "textarea" and "title" go on with "e" and "i".
      if (offset + 1 >= text_.size()) return false;
      switch (text_[offset + 1] | 0x20) {
        case 'e': return at_ascii_case(offset, kTextarea.name);
        case 'i': return at_ascii_case(offset, kTitle.name);
        default: return false;
      }
    default:
      return false;
  }
}

bool Recognizer::html_comment() {
  if (!at("<!--") && failed_quickly(Rule::html_comment)) return false;
  return rule(Rule::html_comment, [&] {
    if (!literal("<!--")) return false;
    skip();
    if (!html_comment_content()) return false;
    skip();
    return literal("-->");
  });
}

bool Recognizer::html_comment_content() {
  return rule(Rule::html_comment_content, [&] {
    search(kSearchCommentEnd, "-->");
    return true;
  });
}

bool Recognizer::html_directive() {
  if (!at("<!") && failed_quickly(Rule::html_directive)) return false;
  return rule(Rule::html_directive,
              [&] { return literal("<!") && directive_content() && literal(">"); });
}

bool Recognizer::directive_content() {
  return rule(Rule::directive_content, [&] {
    search(kSearchGreater, ">");
    return true;
  });
}

bool Recognizer::html_processing_instruction() {
  if (!at("<?") && failed_quickly(Rule::html_processing_instruction)) return false;
  return rule(Rule::html_processing_instruction,
              [&] { return literal("<?") && processing_instruction_content() && literal(">"); });
}

bool Recognizer::processing_instruction_content() {
  return rule(Rule::processing_instruction_content, [&] {
    search(kSearchGreater, ">");
    return true;
  });
}

// ---- raw element -----------------------------------------------------------

bool Recognizer::html_raw() {
  return rule(Rule::html_raw, [&] {
    if (!html_raw_start_tag()) return false;
    skip();
    if (!html_raw_content()) return false;
    skip();
    return html_raw_end_tag();
  });
}

bool Recognizer::html_raw_start_tag() {
  return rule(Rule::html_raw_start_tag,
              [&] { return tag_shape("<", [&] { return html_raw_tag_name(); }, ">"); });
}

bool Recognizer::html_raw_end_tag() {
  return rule(Rule::html_raw_end_tag,
              [&] { return tag_shape("</", [&] { return html_raw_tag_name(); }, ">"); });
}

bool Recognizer::html_raw_content() {
  return rule(Rule::html_raw_content, [&] {
    const std::size_t from = pos_;
    // A body already seen to run to the end without an end tag does so from
    // any later offset too. (The end-tag attempts it would repeat all lie
    // before the furthest attempt, so they change no error either.)
    if (options_.memoize && from >= raw_unclosed_from_ && attempt_pos_ == text_.size()) {
      pos_ = text_.size();
      return true;
    }
    // (!html_raw_end_tag ANY)*: an end tag can only begin at "</".
    for (;;) {
      std::size_t lt = text_.find("</", pos_);
      if (lt == std::string_view::npos) {
        pos_ = text_.size();
        raw_unclosed_from_ = std::min(raw_unclosed_from_, from);
        return true;
      }
      pos_ = lt;
      if (!lookahead(false, [&] { return html_raw_end_tag(); })) return true;
      pos_ = lt + 1;
    }
  });
}

bool Recognizer::html_raw_tag_name() {
  return rule(Rule::html_raw_tag_name, [&] { return literal("d-raw"); });
}

// ---- text containers -------------------------------------------------------

bool Recognizer::html_text_container() {
  return rule(Rule::html_text_container,
              [&] { return html_script() || html_style() || html_textarea() || html_title(); });
}

bool Recognizer::container_element(const Family& f) {
  return rule(f.element, [&] {
    if (!container_start_tag(f)) return false;
    skip();
    const std::size_t from = pos_;
    if (container_known_to_fail(f, from)) return false;
    content_items_.clear();
    if (!container_content(f)) return false;
    const std::size_t to = pos_;
    skip();
    if (container_end_tag(f)) return true;
    if (options_.memoize && !aborted_) {
      container_memo_[f.index] = {true, from, to, std::move(content_items_)};
      content_items_ = {};
    }
    return false;
  });
}

// A body that began at `from` and stopped at `to` without its end tag stops
// there again from any later offset up to `to`, unless that offset lies
// inside one of its expressions or comments, where the reading may differ.
// The attempts it would repeat lie at or before the furthest attempt and
// change no error.
bool Recognizer::container_known_to_fail(const Family& f, std::size_t content_start) const {
  const ContainerMemo& memo = container_memo_[f.index];
  if (!options_.memoize || !memo.valid || lookahead_ != Lookahead::kNone) return false;
  if (content_start < memo.from || content_start > memo.to || attempt_pos_ < memo.to) {
    return false;
  }
  auto after = std::upper_bound(
      memo.items.begin(), memo.items.end(), content_start,
      [](std::size_t offset, const auto& item) { return offset < item.first; });
  if (after != memo.items.begin()) {
    const auto& item = *(after - 1);
    if (item.first < content_start && content_start < item.second) return false;
  }
  return true;
}

bool Recognizer::container_start_tag(const Family& f) {
  return rule(f.start_tag,
              [&] { return tag_shape("<", [&] { return container_tag_name(f); }, ">"); });
}

bool Recognizer::container_end_tag(const Family& f) {
  return rule(f.end_tag,
              [&] { return tag_shape("</", [&] { return container_tag_name(f); }, ">"); });
}

bool Recognizer::container_content(const Family& f) {
  return rule(f.content, [&] {
    zero_or_more([&] {
      const std::size_t start = pos_;
      if (template_expression() || template_comment()) {
        content_items_.emplace_back(start, pos_);
        return true;
      }
      return container_text(f);
    });
    return true;
  });
}

bool Recognizer::container_text(const Family& f) {
  return rule(f.text, [&] {
    // (!(end_tag / "{{" / "{#") ANY)+; every stop begins with an ASCII byte.
    const std::size_t from = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '<') {
        if (at("</") && !lookahead(false, [&] { return container_end_tag(f); })) break;
      } else if (c == '{') {
        if (at("{{") || at("{#")) break;
      }
      ++pos_;
    }
    return pos_ > from;
  });
}

bool Recognizer::container_tag_name(const Family& f) {
  return rule(f.tag_name, [&] { return literal_ascii_case(f.name); });
}

// ---- tags and attributes ---------------------------------------------------

bool Recognizer::html_tag() {
  if (fast_path_open() && simple_tag()) return true;
  return rule(Rule::html_tag, [&] {
    if (fast_path_open() && at("</")) {
      // Both start tag forms would fail at the name, after the "<".
      noted_failure_at(pos_ + 1);
      return html_end_tag();
    }
    return html_start_tag() || html_end_tag() || html_self_closing_tag();
  });
}

bool Recognizer::simple_tag() {
  // Each span the parse would take goes in at once. The furthest attempt
  // there is the byte that closes the tag ("/" of a self-closing tag): the
  // attribute loop and the spacing after it fail there, and no rule is
  // entered beyond it.
  const std::string_view text = text_;
  const std::size_t size = text.size();
  const std::size_t open = pos_;
  const std::size_t base = spans_.size();
  if (open + 2 >= size || text[open] != '<') return false;
  const bool end_tag = text[open + 1] == '/';
  std::size_t p = open + (end_tag ? 2 : 1);
  if (!is_ascii_letter(text[p])) return false;
  spans_.push(Rule::html_tag, open, open, 0);
  spans_.push(end_tag ? Rule::html_end_tag : Rule::html_start_tag, open, open, 0);
  const std::size_t name_end = run_end(text, p + 1, kEndsTagName);
  spans_.push(Rule::html_tag_name, p, name_end, spans_.size() + 1);
  const std::size_t close_at = simple_attributes(name_end);
  const bool self_closing = close_at != 0 && text[close_at] == '/';
  if (close_at == 0 || (self_closing && end_tag)) {
    spans_.truncate(base);
    return false;
  }
  const std::size_t close = close_at + (self_closing ? 2 : 1);
  if (self_closing) spans_[base + 1].rule = Rule::html_self_closing_tag;
  for (std::size_t i : {base, base + 1}) {
    spans_[i].end = close;
    spans_[i].after = static_cast<std::uint32_t>(spans_.size());
  }
  pos_ = close;
  attempt_pos_ = std::max(attempt_pos_, close_at);
  return true;
}

// Inlined into its callers here, whose tags it mostly ends.
[[gnu::always_inline]] inline std::size_t Recognizer::simple_attributes(std::size_t p) {
  const std::string_view text = text_;
  const std::size_t size = text.size();
  for (;;) {
    if (p >= size) return 0;
    std::size_t next = p;
    if (is_whitespace(text[p])) {
      // Mostly one space between attributes.
      next = p + 1 < size && is_whitespace(text[p + 1]) ? whitespace_run_end(p + 1) : p + 1;
      if (next >= size) return 0;
    }
    const char c = text[next];
    if (c == '>' || (c == '/' && next + 1 < size && text[next + 1] == '>')) {
      if (spans_.size() + (next - p) + 8 > max_spans_) return 0;
      // Most tags close right after their last attribute or name.
      if (next > p) spans_.push_byte_spans(Rule::spacing, p, next);
      return next;
    }
    if (next == p || spans_.size() + 16 > max_spans_) return 0;
    spans_.push(Rule::spacing_with_whitespace, p, next, spans_.size() + 1);
    p = simple_attribute(next);
    if (p == 0) return 0;
  }
}

std::size_t Recognizer::simple_attribute(std::size_t from) {
  const std::string_view text = text_;
  const std::size_t size = text.size();
  const std::size_t attribute = spans_.push(Rule::html_attribute, from, from, 0);
  std::size_t name_end;
  if (text.substr(from).starts_with("#d-")) {
    name_end = run_end(text, from + 3, kEndsAttributeName);
    spans_.push(Rule::html_meta_attribute_name, from, name_end, spans_.size() + 1);
  } else {
    name_end = run_end(text, from, kEndsAttributeName);
    if (name_end == from) return 0;
    spans_.push(Rule::html_attribute_name, from, name_end, spans_.size() + 1);
  }
  std::size_t end = name_end;
  auto after_whitespace = [&](std::size_t pos) {
    return pos < size && is_whitespace(text[pos]) ? whitespace_run_end(pos) : pos;
  };
  const std::size_t equals = after_whitespace(name_end);
  if (equals < size && text[equals] == '=') {
    const std::size_t value = after_whitespace(equals + 1);
    if (value >= size) return 0;
    const char quote = text[value];
    Rule rule = Rule::unquoted_value;
    if (quote == '"' || quote == '\'') {
      rule = quote == '"' ? Rule::double_quoted_value : Rule::single_quoted_value;
      // The memoised search keeps unclosed quotes linear here too.
      const std::size_t saved = pos_;
      pos_ = value + 1;
      search(quote == '"' ? kSearchDoubleQuote : kSearchSingleQuote,
             quote == '"' ? "\"" : "'");
      end = pos_ + 1;
      pos_ = saved;
      if (end > size) return 0;
    } else {
      end = run_end(text, value, kEndsUnquotedValue);
      if (end == value) return 0;
    }
    spans_.push(Rule::html_attribute_value, name_end, end, spans_.size() + 2);
    spans_.push(rule, value, end, spans_.size() + 1);
  }
  spans_[attribute].end = end;
  spans_[attribute].after = static_cast<std::uint32_t>(spans_.size());
  return end;
}

bool Recognizer::html_start_tag() {
  return rule(Rule::html_start_tag,
              [&] { return tag_shape("<", [&] { return html_tag_name(); }, ">"); });
}

bool Recognizer::html_end_tag() {
  return rule(Rule::html_end_tag,
              [&] { return tag_shape("</", [&] { return html_tag_name(); }, ">"); });
}

bool Recognizer::html_self_closing_tag() {
  return rule(Rule::html_self_closing_tag,
              [&] { return tag_shape("<", [&] { return html_tag_name(); }, "/", ">"); });
}

bool Recognizer::html_tag_name() {
  return rule(Rule::html_tag_name, [&] {
    if (at_end() || !is_ascii_letter(text_[pos_])) return false;
    pos_ = run_end(text_, pos_ + 1, kEndsTagName);
    return true;
  });
}

bool Recognizer::html_attribute() {
  return rule(Rule::html_attribute, [&] {
    if (!html_meta_attribute_name() && !html_attribute_name()) return false;
    skip();
    html_attribute_value();
    return true;
  });
}

bool Recognizer::html_meta_attribute_name() {
  if (!at("#d-") && failed_quickly(Rule::html_meta_attribute_name)) return false;
  return rule(Rule::html_meta_attribute_name, [&] {
    if (!literal("#d-")) return false;
    pos_ = run_end(text_, pos_, kEndsAttributeName);
    return true;
  });
}

bool Recognizer::html_attribute_name() {
  return rule(Rule::html_attribute_name, [&] {
    const std::size_t from = pos_;
    pos_ = run_end(text_, pos_, kEndsAttributeName);
    return pos_ > from;
  });
}

bool Recognizer::html_attribute_value() {
  return rule(Rule::html_attribute_value, [&] {
    while (whitespace_char()) {
    }
    skip();
    if (!literal("=")) return false;
    skip();
    while (whitespace_char()) {
    }
    skip();
    return double_quoted_value() || single_quoted_value() || unquoted_value();
  });
}

bool Recognizer::double_quoted_value() {
  if (!at_char('"') && failed_quickly(Rule::double_quoted_value)) return false;
  return rule(Rule::double_quoted_value, [&] {
    if (!literal("\"")) return false;
    search(kSearchDoubleQuote, "\"");
    return literal("\"");
  });
}

bool Recognizer::single_quoted_value() {
  if (!at_char('\'') && failed_quickly(Rule::single_quoted_value)) return false;
  return rule(Rule::single_quoted_value, [&] {
    if (!literal("'")) return false;
    search(kSearchSingleQuote, "'");
    return literal("'");
  });
}

bool Recognizer::unquoted_value() {
  return rule(Rule::unquoted_value, [&] {
    const std::size_t from = pos_;
    pos_ = run_end(text_, pos_, kEndsUnquotedValue);
    return pos_ > from;
  });
}

// ---- spacing inside tags ---------------------------------------------------

bool Recognizer::spacing() {
  return rule(Rule::spacing, [&] { return whitespace_char() || template_comment(); });
}

void Recognizer::whitespace_spacing_run() {
  // Each whitespace byte would run spacing, match, and record its own span;
  // nothing fails on the way, so no attempt is noted. A formatted tag holds
  // long runs of alignment here.
  if (!fast_path_open()) return;
  // Stops where the span limit would be reached; the caller's spacing*
  // then stops the parse there.
  const std::size_t room = max_spans_ - spans_.size();
  const std::size_t end = std::min(whitespace_run_end(pos_), pos_ + room);
  spans_.push_byte_spans(Rule::spacing, pos_, end);
  pos_ = end;
}

void Recognizer::whitespace_run_in_spacing() {
  // Per byte, the loop of spacing_with_whitespace notes a failed
  // template_comment before and after the byte and records nothing; the
  // notes only move the furthest attempt offset, and the one after the run
  // is noted by the caller's next step. Without lists the run is skipped.
  if (!fast_path_open()) return;
  pos_ = whitespace_run_end(pos_);
}

std::size_t Recognizer::whitespace_run_end(std::size_t pos) const {
  // Alignment is mostly spaces: eight at a time first.
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020;
  const std::string_view text = text_;
  while (text.size() - pos >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (word != kEightSpaces) break;
    pos += 8;
  }
  while (pos < text.size() && is_whitespace(text[pos])) ++pos;
  return pos;
}

bool Recognizer::spacing_with_whitespace() {
  return rule(Rule::spacing_with_whitespace, [&] {
    return one_or_more([&] {
      return sequence([&] {
        zero_or_more([&] { return template_comment(); });
        skip();
        if (!whitespace_char()) return false;
        whitespace_run_in_spacing();
        skip();
        zero_or_more([&] { return template_comment(); });
        return true;
      });
    });
  });
}

}  // namespace dravo::grammar::internal
