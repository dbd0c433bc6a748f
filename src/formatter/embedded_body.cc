/*
 * Prepares script and style element bodies for outside formatters. dedent_embedded_body normalises
 * line breaks, trims blank edge lines and strips the indentation that every non-blank line shares.
 * has_multiline_sensitive_token picks a byte scan for style or ScriptScanner for script; each
 * reports whether a string, comment or template spans a line break, where re-indenting would
 * change content. ScriptScanner decodes the text into code points once and walks them with one
 * position shared by its nested scans, tracking whether a "/" would begin a regular expression or
 * divide. The remaining functions build notices and errors.
 */
#include "formatter/embedded_body.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "formatter/text_util.h"
#include "python_syntax/unicode.h"

namespace dravo::formatter {
namespace {

bool is_blank_line(std::string_view line) {
  return all_html_space(line);
}

// Counts only spaces and tabs, a tab as one, so "\t x" and "  x" both have indent 2.
size_t leading_indent(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

}  // namespace

std::string dedent_embedded_body(std::string_view text) {
  // Normalising first means a "\r\n" or a lone "\r" splits lines just as "\n" does.
  const std::string normalized = normalize_newlines(text);
  std::vector<std::string_view> lines;
  std::string_view rest = normalized;
  // The split yields one more line than the text has "\n"s. A trailing "\n" therefore leaves an
  // empty last line, which the trim below drops.
  while (true) {
    const size_t at = rest.find('\n');
    lines.push_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  size_t first = 0;
  size_t last = lines.size();
  while (first < last && is_blank_line(lines[first])) ++first;
  while (last > first && is_blank_line(lines[last - 1])) --last;
  // Only blank lines, or no text at all, give an empty result.
  if (first == last) return {};
  size_t common = SIZE_MAX;
  // Blank lines do not count, so an empty line inside the body cannot force the common indent to
  // 0.
  for (size_t i = first; i < last; ++i) {
    if (!is_blank_line(lines[i])) common = std::min(common, leading_indent(lines[i]));
  }
  if (common == SIZE_MAX) common = 0;
  std::string out;
  for (size_t i = first; i < last; ++i) {
    std::string_view line = lines[i];
    // A blank line shorter than the common indent stays as written, e.g. " " among lines indented
    // by 4.
    if (line.size() >= common && is_char_boundary(line, common)) line.remove_prefix(common);
    // Lines are joined with "\n", and no break follows the last one.
    if (i > first) out += '\n';
    out += line;
  }
  return out;
}

namespace {

// Scans script text as code points.
class ScriptScanner {
 public:
  // Invalid UTF-8 becomes U+FFFD, so every later test sees a plain code point; `len` moves i past
  // the bytes decode_utf8 consumed.
  explicit ScriptScanner(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      size_t len = 1;
      int32_t cp = python_syntax::decode_utf8(text, i, &len);
      chars_.push_back(cp < 0 ? 0xFFFD : cp);
      i += len;
    }
  }

  // The scan starts in the state where a "/" begins a regular expression, as at the start of a
  // statement.
  bool sensitive() {
    bool regex_allowed = true;
    bool after_dot = false;
    return scan_code(regex_allowed, after_dot, /*depth=*/nullptr);
  }

 private:
  static bool is_terminator(int32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }
  static bool is_ascii_letter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool is_digit(int32_t c) { return c >= '0' && c <= '9'; }
  int32_t at(size_t i) const { return i < chars_.size() ? chars_[i] : -1; }

  // Scans a string from after its opening quote; true on a line break.
  // A line terminator, or a backslash before one, is a line break (true);
  // a backslash before anything else skips both characters (false).
  std::optional<bool> line_break_or_escape(int32_t c) {
    if (is_terminator(c)) return true;
    if (c != '\\') return std::nullopt;
    // A backslash before a terminator continues the literal onto the next line, so it counts as a
    // break. Skipping any other escaped pair keeps an escaped quote from closing the string.
    if (is_terminator(at(pos_ + 1))) return true;
    pos_ += 2;
    return false;
  }

  // Returns false both at the closing quote, which it consumes, and at the end of the text. An
  // unterminated string on the last line is therefore not sensitive.
  bool scan_string(int32_t quote) {
    while (pos_ < chars_.size()) {
      const int32_t c = chars_[pos_];
      if (auto stop = line_break_or_escape(c)) {
        if (*stop) return true;
        continue;
      }
      ++pos_;
      if (c == quote) return false;
    }
    return false;
  }

  // Scans a template literal from after its backtick; true on a line break.
  bool scan_template() {
    while (pos_ < chars_.size()) {
      const int32_t c = chars_[pos_];
      if (auto stop = line_break_or_escape(c)) {
        if (*stop) return true;
        continue;
      }
      if (c == '`') {
        ++pos_;
        return false;
      }
      // The substitution is scanned as code with fresh regex state and depth 1. It returns true on
      // a break, and false once its matching "}" is consumed, after which the literal continues.
      if (c == '$' && at(pos_ + 1) == '{') {
        pos_ += 2;
        int depth = 1;
        bool regex_allowed = true;
        bool after_dot = false;
        if (scan_code(regex_allowed, after_dot, &depth)) return true;
        continue;
      }
      ++pos_;
    }
    return false;
  }

  // Skips a block comment from its "/*"; true when it holds a line terminator.
  bool scan_block_comment() {
    // An unclosed comment reports whether a terminator appeared before the end of the text.
    pos_ += 2;
    bool multiline = false;
    while (pos_ < chars_.size()) {
      if (chars_[pos_] == '*' && at(pos_ + 1) == '/') {
        pos_ += 2;
        return multiline;
      }
      multiline |= is_terminator(chars_[pos_]);
      ++pos_;
    }
    return multiline;
  }

  // Entered on the opening "/". Inside a "[" … "]" class a "/" does not close, so in "/['\"]/g"
  // the quotes stay inside. The flag letters after the closing "/" are consumed. A terminator
  // stops the scan without being consumed, leaving it to the caller.
  void scan_regex() {
    ++pos_;
    bool in_class = false;
    while (pos_ < chars_.size()) {
      const int32_t c = chars_[pos_];
      if (is_terminator(c)) return;
      if (c == '\\') {
        pos_ += 2;
        continue;
      }
      ++pos_;
      if (c == '[') in_class = true;
      else if (c == ']') in_class = false;
      else if (c == '/' && !in_class) {
        while (pos_ < chars_.size() && is_ascii_letter(chars_[pos_])) ++pos_;
        return;
      }
    }
  }

  // Whether a quote or a backtick follows `from` on its line. The answer
  // found from an earlier position holds for every later one up to it, so
  // each character is looked at once however many divisions a line holds.
  bool quote_later_on_line(size_t from) {
    // pos_ only grows, so each `from` is at or past the previous one. While it is not past stop_,
    // the characters up to stop_ were already found free of quotes and terminators, and the cached
    // stop answers. E.g. 200000 "/}" pairs on one line are scanned once.
    if (!searched_ || from > stop_) {
      searched_ = true;
      stop_ = from;
      while (stop_ < chars_.size() && !is_terminator(chars_[stop_]) && chars_[stop_] != '"' &&
             chars_[stop_] != '\'' && chars_[stop_] != '`') {
        ++stop_;
      }
    }
    return stop_ < chars_.size() && !is_terminator(chars_[stop_]);
  }

  // The script scan; inside a template substitution `depth` is set and the
  // scan ends when the substitution closes (or reports a line break).
  bool scan_code(bool& regex_allowed, bool& after_dot, int* depth) {
    const bool in_sub = depth != nullptr;
    while (pos_ < chars_.size()) {
      const int32_t c = chars_[pos_];
      const int32_t next = at(pos_ + 1);
      // In a substitution any line terminator reports a break, and so does a backtick, which a
      // nested template would open.
      if (in_sub && (is_terminator(c) || c == '`')) return true;
      // Outside a substitution, line terminators are plain whitespace and leave regex_allowed
      // unchanged.
      if (c == '\t' || c == '\f' || c == ' ' ||
          (!in_sub && (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029))) {
        ++pos_;
        continue;
      }
      if (c == '"' || c == '\'') {
        ++pos_;
        if (scan_string(c)) return true;
        regex_allowed = after_dot = false;
        after_operand_ = true;
        continue;
      }
      if (c == '`') {
        ++pos_;
        if (scan_template()) return true;
        regex_allowed = after_dot = false;
        after_operand_ = true;
        continue;
      }
      // In a substitution a line comment would run past the closing "}", so it reports a break. At
      // top level it is skipped up to, not past, the terminator.
      if (c == '/' && next == '/') {
        if (in_sub) return true;
        while (pos_ < chars_.size() && !is_terminator(chars_[pos_])) ++pos_;
        continue;
      }
      if (c == '/' && next == '*') {
        if (scan_block_comment()) return true;
        continue;
      }
      if (c == '/') {
        if (regex_allowed) {
          scan_regex();
          regex_allowed = after_dot = false;
          after_operand_ = true;
        } else {
          // After an operand the "/" surely divides; elsewhere (after "}",
          // for one) it might begin a regular expression whose quotes the
          // scan would misread, so a quote later on the line counts.
          if (!after_operand_ && quote_later_on_line(pos_ + 1)) return true;
          ++pos_;
          regex_allowed = true;
          after_dot = after_operand_ = false;
        }
        continue;
      }
      // Names are ASCII letters, digits, "_" and "$". After a listed keyword, as in "return /'/",
      // a "/" begins a regular expression, but not after a dot, as in "x.return / 2". Any other
      // name is an operand.
      if (is_ascii_letter(c) || c == '_' || c == '$') {
        std::string word;
        while (pos_ < chars_.size()) {
          const int32_t w = chars_[pos_];
          if (!(is_ascii_letter(w) || is_digit(w) || w == '_' || w == '$')) break;
          word += static_cast<char>(w);
          ++pos_;
        }
        static constexpr std::string_view kKeywords[] = {
            "in", "new", "case", "else", "void", "throw", "delete", "return", "typeof", "instanceof"};
        regex_allowed = !after_dot && std::find(std::begin(kKeywords), std::end(kKeywords), word) !=
                                          std::end(kKeywords);
        after_dot = false;
        after_operand_ = !regex_allowed;
        continue;
      }
      // The number runs over letters, digits, "_" and ".", so forms like "1.5e3" or "0xFF" are one
      // token.
      if (is_digit(c)) {
        while (pos_ < chars_.size()) {
          const int32_t d = chars_[pos_];
          if (!(is_ascii_letter(d) || is_digit(d) || d == '_' || d == '.')) break;
          ++pos_;
        }
        regex_allowed = after_dot = false;
        after_operand_ = true;
        continue;
      }
      // "++" and "--" leave regex_allowed and after_operand_ as they were, so in "i++ / 2" the "/"
      // still follows the operand i.
      if ((c == '+' || c == '-') && next == c) {
        pos_ += 2;
        after_dot = false;
        continue;
      }
      ++pos_;
      // Braces are counted only inside a substitution. The "}" that brings depth to 0 is consumed
      // and ends it, so "`a${ {a: 1} }`" closes on the second "}".
      if (in_sub && c == '{') {
        ++*depth;
      } else if (in_sub && c == '}') {
        if (--*depth == 0) return false;
      }
      switch (c) {
        case '!': case '%': case '&': case '(': case '*': case ',': case ':': case ';':
        case '=': case '?': case '[': case '^': case '{': case '|': case '~': case '+': case '-':
          regex_allowed = true;
          after_dot = after_operand_ = false;
          break;
        // Any other character, "}" included, forbids a regular expression; only ")" and "]" end an
        // operand, so a "/" after "}" reaches the quote check above. "#" keeps after_dot, so a
        // name after ".#" is not read as a keyword.
        default:
          regex_allowed = false;
          after_operand_ = c == ')' || c == ']';
          if (c == '.') after_dot = true;
          else if (c != '#') after_dot = false;
      }
    }
    return in_sub;  // the end of the text inside a substitution
  }

  std::vector<int32_t> chars_;
  size_t pos_ = 0;
  // Where the last quote search stopped: at a quote, a line terminator or
  // the end.
  size_t stop_ = 0;
  // Stays false until the first quote search, so the initial stop_ of 0 is never taken for a
  // cached answer.
  bool searched_ = false;
  // The last token ends an operand (a name, a number, a literal, ")" or
  // "]"): a "/" here divides.
  bool after_operand_ = false;
};

// Works on bytes, and only "\n" and "\r" break lines, so U+2028 inside a string is not sensitive.
// A string holding a raw break, or a backslash before one, is sensitive; an unterminated string at
// the end is not. Outside strings, a backslash before a break and a block comment holding a break
// are sensitive.
bool style_sensitive(std::string_view text) {
  size_t i = 0;
  auto is_break = [](char c) { return c == '\n' || c == '\r'; };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < text.size()) {
        const char s = text[i];
        if (is_break(s)) return true;
        if (s == '\\') {
          if (i + 1 < text.size() && is_break(text[i + 1])) return true;
          i += 2;
          continue;
        }
        ++i;
        if (s == c) break;
      }
      continue;
    }
    if (c == '\\') {
      if (i + 1 < text.size() && is_break(text[i + 1])) return true;
      i += 2;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i += 2;
      while (i < text.size()) {
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
          i += 2;
          break;
        }
        if (is_break(text[i])) return true;
        ++i;
      }
      continue;
    }
    ++i;
  }
  return false;
}

}  // namespace

bool has_multiline_sensitive_token(std::string_view text, bool is_style) {
  if (is_style) return style_sensitive(text);
  return ScriptScanner(text).sensitive();
}

bool starts_with_position_sentinel(std::string_view text, bool is_style) {
  // The UTF-8 byte order mark, checked for both languages.
  if (text.starts_with("\xEF\xBB\xBF")) return true;
  if (is_style) {
    // "@charset" is matched ignoring ASCII case and only at byte 0, so " @charset" is not a
    // sentinel. The boundary check keeps the 8-byte cut from splitting a multi-byte character.
    return text.size() >= 8 && is_char_boundary(text, 8) && ascii_iequals(text.substr(0, 8), "@charset");
  }
  return text.starts_with("#!");
}

EmbeddedFormatNotice make_embedded_notice(std::string_view code, std::string_view message,
                                          std::string_view id, EmbeddedLanguage language) {
  // The id is always stored, even when empty, so a notice built here never has an unset id.
  return EmbeddedFormatNotice{std::string(code), std::string(message), std::string(id), language};
}

FormatError composed_output_invalid(FormatError inner) {
  // The inner message follows the prefix, and the inner range is kept.
  return FormatError::make(
      FormatErrorKind::ProviderInvalid,
      fill_message("composed embedded output failed Dravo validation: {}", inner.message), inner.range);
}

FormatError provider_invalid_error(std::string_view message) {
  return FormatError::make(FormatErrorKind::ProviderInvalid, std::string(message));
}

std::vector<std::string> collect_providers(const std::set<std::string>& providers) {
  // A std::set is already sorted and free of duplicates, so copying it gives the distinct names in
  // ascending order.
  return {providers.begin(), providers.end()};
}

}  // namespace dravo::formatter
