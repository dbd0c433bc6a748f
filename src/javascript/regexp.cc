/*
 * Checks a JavaScript regular expression pattern and its flags, returning the first error message
 * or nothing when both are valid. validate_regexp checks the flags, decodes the UTF-8 pattern into
 * code points (or UTF-16 units without u or v), and runs PatternValidator, a recursive-descent
 * checker that throws PatternError on the first problem. The validator prescans first to count
 * captures and spot named groups, because back-references may point forward. The real pass then
 * walks the pattern through disjunction, alternative, term and atom, all sharing the position i_.
 * Classes go to class_body or, with v, class_set_body; depth_, path_, groups_ and references_
 * carry nesting, open alternatives and group names across the walk.
 */
#include "javascript/regexp.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "javascript/regexp_properties.h"
#include "javascript/unicode.h"

namespace dravo::javascript {
namespace {

// Bounds the recursion of disjunction() and class_set_body(), which share depth_, so deeply nested
// input fails with a message.
constexpr int kMaxNesting = 256;

// Thrown by fail() and caught only in validate_regexp, which returns its message.
struct PatternError {
  std::string message;
};

// Values of 128 and above are rejected before narrowing to char, so 0x15E cannot truncate to 0x5E
// and pass as '^'.
bool is_syntax_character(uint32_t c) {
  return c < 128 && std::string_view("^$\\.*+?()[]{}|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_decimal(uint32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(uint32_t c) { return is_decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a hex digit; OR-ing 0x20 lowercases ASCII letters, so 'B' (0x42) becomes 'b' (0x62) and
// gives 11.
uint32_t hex_value(uint32_t c) { return is_decimal(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_ascii_letter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One class atom: a character or, for escapes such as \d, a set.
struct ClassAtom {
  // The code point compared by range order checks; stays 0 for sets.
  uint32_t cp = 0;
  // Set for \d-style escapes, \p{...}, nested classes and \q{...}; a range with such an operand is
  // an error under u and v.
  bool is_set = false;
  // Only in v mode: the set may match multi-character strings, which forbids negating it.
  bool may_contain_strings = false;
  // Set when class_set_operand consumed "a-b"; a range cannot begin a && or -- chain.
  bool is_range = false;
};

class PatternValidator {
 public:
  // `unicode` is true for either u or v; `vmode` only for v.
  PatternValidator(std::vector<uint32_t> pattern, bool unicode, bool vmode)
      : s_(std::move(pattern)), unicode_(unicode), vmode_(vmode) {}

  // prescan must run first so capture_count_ and has_named_groups_ are known while escapes are
  // read. alternative() stops at ')', so a leftover ')' at top level is unmatched. \k names are
  // checked only after the whole pass, since they may refer forward.
  void validate() {
    prescan();
    disjunction();
    if (i_ < s_.size()) fail(s_[i_] == ')' ? "Unmatched ')'" : "Unexpected character");
    for (const auto& name : references_) {
      if (!groups_.count(name)) fail("Invalid named capture referenced");
    }
  }

 private:
  // One open disjunction: where it starts and where its current
  // alternative starts.
  struct Level {
    // Index in s_ of the disjunction's first character.
    size_t disjunction_start;
    // Index in s_ where the alternative being parsed begins; moves past each '|'.
    size_t alternative_start;
  };

  [[noreturn]] void fail(const std::string& message) { throw PatternError{message}; }
  bool at_end() const { return i_ >= s_.size(); }
  // UINT32_MAX marks the end, so tests against ASCII characters fail there.
  uint32_t cur() const { return i_ < s_.size() ? s_[i_] : UINT32_MAX; }
  // Looks k places past i_; peek(0) equals cur().
  uint32_t peek(size_t k = 1) const { return i_ + k < s_.size() ? s_[i_ + k] : UINT32_MAX; }
  bool eat(uint32_t c) {
    if (cur() != c) return false;
    ++i_;
    return true;
  }

  // Counts capturing groups and notes named ones before the real pass, since
  // \1 and \k<name> may refer forward.
  void prescan() {
    // Parentheses between '[' and ']' are not groups; a backslash skips the next character so "\("
    // and "\[" are ignored. Example: "(a)(?:b)(?<n>c)(?<=d)" counts 2 captures.
    bool in_class = false;
    for (size_t k = 0; k < s_.size(); ++k) {
      uint32_t c = s_[k];
      if (c == '\\') {
        ++k;
      } else if (c == '[') {
        in_class = true;
      } else if (c == ']') {
        in_class = false;
      } else if (c == '(' && !in_class) {
        // A '(' not followed by '?' opens a plain capturing group.
        if (k + 1 >= s_.size() || s_[k + 1] != '?') {
          ++capture_count_;
        } else if (k + 2 < s_.size() && s_[k + 2] == '<' && k + 3 < s_.size() && s_[k + 3] != '=' &&
                   s_[k + 3] != '!') {
          // "(?<" followed by anything but '=' or '!' is a named group; lookbehinds are excluded.
          ++capture_count_;
          has_named_groups_ = true;
        }
      }
    }
  }

  void disjunction() {
    if (++depth_ > kMaxNesting) fail("Pattern nested too deeply");
    // Both starts begin at i_; shares_alternative reads this stack, outermost first.
    path_.push_back({i_, i_});
    alternative();
    while (eat('|')) {
      // Earlier alternatives now lie between disjunction_start and alternative_start, which
      // shares_alternative treats as separate from the current one.
      path_.back().alternative_start = i_;
      alternative();
    }
    path_.pop_back();
    --depth_;
  }

  // Stops at '|' or ')' without consuming them, leaving them to disjunction() or group(); empty
  // alternatives as in "a||b" are allowed.
  void alternative() {
    while (!at_end() && cur() != '|' && cur() != ')') term();
  }

  // Assertions (^, $, \b, \B) and lookarounds are handled here because they cannot be quantified,
  // except lookaheads without u.
  void term() {
    uint32_t c = cur();
    if (c == '^' || c == '$') {
      ++i_;
      no_quantifier();
      return;
    }
    if (c == '\\' && (peek() == 'b' || peek() == 'B')) {
      i_ += 2;
      no_quantifier();
      return;
    }
    if (c == '(' && peek() == '?' &&
        (peek(2) == '=' || peek(2) == '!' || (peek(2) == '<' && (peek(3) == '=' || peek(3) == '!')))) {
      // A lookahead opens with "(?=" or "(?!" (3 characters), a lookbehind with "(?<=" or "(?<!"
      // (4).
      bool lookahead = peek(2) != '<';
      i_ += lookahead ? 3 : 4;
      disjunction();
      if (!eat(')')) fail("Unterminated group");
      // Lookaheads may take a quantifier without the u and v flags.
      if (lookahead && !unicode_) {
        quantifier();
      } else {
        no_quantifier();
      }
      return;
    }
    atom();
    quantifier();
  }

  // Consumes a quantifier if one follows and then fails, so "^*" and "\b+" give "Nothing to
  // repeat".
  void no_quantifier() {
    size_t save = i_;
    if (quantifier()) {
      i_ = save;
      fail("Nothing to repeat");
    }
  }

  // Reads "{n}", "{n,}" or "{n,m}"; leaves the position unchanged when the
  // text is not one.
  bool braced_quantifier(bool check_order) {
    size_t save = i_;
    if (!eat('{')) return false;
    auto number = [&](double& value) {
      size_t start = i_;
      value = 0;
      while (is_decimal(cur())) value = value * 10 + (cur() - '0'), ++i_;
      return i_ > start;
    };
    double min = 0, max = 0;
    if (!number(min)) {
      i_ = save;
      return false;
    }
    max = min;
    if (eat(',')) {
      // "{2,}" sets max to -1, which skips the order check.
      if (!number(max)) max = -1;
    }
    if (!eat('}')) {
      i_ = save;
      return false;
    }
    // "{3,2}" fails here; "{2,3}" and "{2,2}" pass.
    if (check_order && max >= 0 && max < min) fail("numbers out of order in {} quantifier");
    return true;
  }

  // Returns whether a quantifier was consumed; a trailing '?' makes it lazy. Without u, a '{' that
  // forms no quantifier returns false and atom() later takes it as a literal, as in "a{".
  bool quantifier() {
    uint32_t c = cur();
    if (c == '*' || c == '+' || c == '?') {
      ++i_;
    } else if (c == '{') {
      if (!braced_quantifier(true)) {
        if (unicode_) fail("Incomplete quantifier");
        return false;
      }
    } else {
      return false;
    }
    eat('?');
    return true;
  }

  void atom() {
    uint32_t c = cur();
    switch (c) {
      case '(':
        group();
        return;
      case '[':
        ++i_;
        if (vmode_) {
          class_set_body();
        } else {
          class_body();
        }
        return;
      case '\\':
        ++i_;
        atom_escape();
        return;
      case '*':
      case '+':
      case '?':
        // fail() never returns, so this case does not fall through.
        fail("Nothing to repeat");
      // Without u, '{' is a literal unless it forms a whole quantifier, which would have nothing
      // to repeat here: "{2}" fails, "{a" passes.
      case '{':
        if (unicode_) fail("Lone quantifier brackets");
        if (braced_quantifier(false)) fail("Nothing to repeat");
        // braced_quantifier restored i_, so only the '{' itself is stepped over.
        ++i_;
        return;
      case '}':
      case ']':
        if (unicode_) fail("Lone quantifier brackets");
        ++i_;
        return;
      default:
        ++i_;
        return;
    }
  }

  void group() {
    ++i_;  // '('
    if (eat('?')) {
      // "(?:" is a non-capturing group with nothing more to check.
      if (eat(':')) {
      } else if (cur() == '<') {
        // Positions grow as the parse advances, so each list in groups_ stays sorted for
        // lower_bound in shares_alternative.
        size_t position = i_;
        ++i_;
        std::string name = group_name();
        std::vector<size_t>& earlier = groups_[name];
        // Checked before the push so the new group is not compared with itself.
        if (shares_alternative(earlier)) fail("Duplicate capture group name");
        earlier.push_back(position);
      } else {
        // Lookarounds were taken by term(), so any other "(?" must be modifiers.
        modifiers();
      }
    }
    disjunction();
    if (!eat(')')) fail("Unterminated group");
  }

  // Two groups of one name may coexist when some disjunction holds them in
  // different alternatives. An earlier group (at a sorted position in
  // `earlier`) is in another alternative than the current position exactly
  // when it lies, for some open disjunction, after the disjunction's start
  // and before its current alternative's start. Otherwise it lies in a
  // stretch that the current alternatives share, and the names clash.
  bool shares_alternative(const std::vector<size_t>& earlier) const {
    // Whether some earlier position lies in [from, to).
    auto any_in = [&](size_t from, size_t to) {
      auto it = std::lower_bound(earlier.begin(), earlier.end(), from);
      return it != earlier.end() && *it < to;
    };
    // For level k the current position shares the stretch from its current alternative's start to
    // where the next inner disjunction opens. Example "(?<a>x)|(?<a>y)": the first '<' is at 2,
    // the alternative starts at 8, so nothing lies in [8, end) and no clash; without the '|' the
    // range starts at 0 and 2 clashes.
    for (size_t k = 0; k < path_.size(); ++k) {
      size_t stretch_end = k + 1 < path_.size() ? path_[k + 1].disjunction_start : SIZE_MAX;
      if (any_in(path_[k].alternative_start, stretch_end)) return true;
    }
    return false;
  }

  // "(?ims-ims:" flag modifiers.
  void modifiers() {
    std::string seen;
    auto read_flags = [&]() {
      size_t count = 0;
      while (cur() == 'i' || cur() == 'm' || cur() == 's') {
        if (seen.find(static_cast<char>(cur())) != std::string::npos) fail("Repeated flag in modifiers");
        seen.push_back(static_cast<char>(cur()));
        ++i_;
        ++count;
      }
      return count;
    };
    size_t added = read_flags();
    size_t removed = 0;
    bool dash = eat('-');
    if (dash) removed = read_flags();
    if (!eat(':')) fail("Invalid group");
    if (dash && added + removed == 0) fail("Invalid regular expression modifiers");
    if (!dash && added == 0) fail("Invalid group");
  }

  std::string group_name() {
    std::string name;
    bool first = true;
    for (;;) {
      uint32_t c = cur();
      if (c == '>') {
        ++i_;
        break;
      }
      // The pattern ended before the closing '>'.
      if (c == UINT32_MAX) fail("Invalid capture group name");
      ++i_;
      if (c == '\\') {
        if (!eat('u')) fail("Invalid capture group name");
        c = unicode_escape_in_name();
      } else if (c >= 0xD800 && c <= 0xDBFF && cur() >= 0xDC00 && cur() <= 0xDFFF) {
        // Example: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (cur() - 0xDC00);
        ++i_;
      }
      if (first ? !is_identifier_start(c) : !is_identifier_part(c)) fail("Invalid capture group name");
      append_utf8(name, c);
      first = false;
    }
    if (name.empty()) fail("Invalid capture group name");
    return name;
  }

  uint32_t unicode_escape_in_name() {
    if (eat('{')) {
      uint32_t v = 0;
      size_t start = i_;
      while (is_hex(cur())) {
        v = v * 16 + hex_value(cur());
        if (v > 0x10FFFF) fail("Invalid Unicode escape");
        ++i_;
      }
      if (i_ == start || !eat('}')) fail("Invalid Unicode escape");
      return v;
    }
    uint32_t v = four_hex();
    if (v == UINT32_MAX) fail("Invalid Unicode escape");
    if (v >= 0xD800 && v <= 0xDBFF && cur() == '\\' && peek() == 'u') {
      size_t save = i_;
      i_ += 2;
      uint32_t low = four_hex();
      if (low >= 0xDC00 && low <= 0xDFFF) return 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
      i_ = save;
    }
    return v;
  }

  // All four digits are checked before any is consumed, so on failure i_ is unchanged and
  // UINT32_MAX is returned.
  uint32_t four_hex() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      if (!is_hex(peek(k))) return UINT32_MAX;
    }
    for (int k = 0; k < 4; ++k) v = v * 16 + hex_value(s_[i_++]);
    return v;
  }

  void atom_escape() {
    if (at_end()) fail("\\ at end of pattern");
    uint32_t c = cur();
    // A number no greater than the capture count is a back-reference, forward ones included thanks
    // to prescan. With 2 groups, "\2" is a reference, while "\3" without u is reread as a legacy
    // octal escape.
    if (c >= '1' && c <= '9') {
      size_t save = i_;
      double n = 0;
      while (is_decimal(cur())) n = n * 10 + (cur() - '0'), ++i_;
      // n is a double so long digit runs cannot overflow.
      if (n <= capture_count_) return;
      if (unicode_) fail("Invalid escape");
      i_ = save;  // a legacy octal escape or an identity escape
      legacy_octal();
      return;
    }
    if (c == 'k') {
      // \k is a named reference only with u or when the pattern has named groups; otherwise "\k"
      // matches the letter k.
      if (unicode_ || has_named_groups_) {
        ++i_;
        if (!eat('<')) fail("Invalid named reference");
        references_.push_back(group_name());
      } else {
        ++i_;
      }
      return;
    }
    character_escape(false);
  }

  // Reads up to three octal digits, the third only after a first digit of '3' or less, so "\477"
  // reads "47" and leaves '7'.
  void legacy_octal() {
    if (cur() >= '0' && cur() <= '7') {
      uint32_t first = cur();
      ++i_;
      if (cur() >= '0' && cur() <= '7') {
        ++i_;
        if (first <= '3' && cur() >= '0' && cur() <= '7') ++i_;
      }
    } else {
      ++i_;  // \8 and \9 stand for themselves
    }
  }

  // An escape after '\' (shared by atoms and classes). `in_class` enables \b
  // and \- and the web-compatible \c forms of classes.
  ClassAtom character_escape(bool in_class) {
    ClassAtom out;
    uint32_t c = cur();
    ++i_;
    // i_ is now past the escaped character; cases that must reread it step back.
    switch (c) {
      case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
        out.is_set = true;
        return out;
      case 'p': case 'P':
        if (unicode_) {
          out.is_set = true;
          out.may_contain_strings = property_escape(c == 'P');
          return out;
        }
        out.cp = c;
        return out;
      case 'f': out.cp = '\f'; return out;
      case 'n': out.cp = '\n'; return out;
      case 'r': out.cp = '\r'; return out;
      case 't': out.cp = '\t'; return out;
      case 'v': out.cp = '\v'; return out;
      case 'c':
        // The control character is the letter modulo 32, so "\cJ" (74) gives 10. Without u,
        // classes also accept digits and '_'.
        if (is_ascii_letter(cur()) || (in_class && !unicode_ && (is_decimal(cur()) || cur() == '_'))) {
          out.cp = cur() % 32;
          ++i_;
          return out;
        }
        if (unicode_) fail("Invalid unicode escape");
        // Without u, "\c" before anything else is a literal backslash; stepping back leaves 'c' as
        // the next character.
        --i_;  // the backslash stands for itself
        out.cp = '\\';
        return out;
      case '0':
        if (!is_decimal(cur())) {
          out.cp = 0;
          return out;
        }
        if (unicode_) fail("Invalid decimal escape");
        // Back onto '0' so legacy_octal reads "\01" and similar as one escape.
        --i_;
        legacy_octal();
        return out;
      case 'x':
        if (is_hex(cur()) && is_hex(peek())) {
          out.cp = hex_value(cur()) * 16 + hex_value(peek());
          i_ += 2;
          return out;
        }
        if (unicode_) fail("Invalid escape");
        out.cp = 'x';
        return out;
      case 'u': {
        if (unicode_) {
          out.cp = unicode_escape_in_name();
          return out;
        }
        uint32_t v = four_hex();
        out.cp = v == UINT32_MAX ? 'u' : v;
        return out;
      }
      default:
        break;
    }
    // Inside a class, \b is backspace (8).
    if (in_class && c == 'b') {
      out.cp = 8;
      return out;
    }
    if (in_class && c == '-' && unicode_) {
      out.cp = '-';
      return out;
    }
    if (c >= '1' && c <= '9' && in_class) {
      if (unicode_) fail("Invalid class escape");
      --i_;
      legacy_octal();
      return out;
    }
    if (unicode_) {
      // With u, identity escapes are limited to syntax characters and '/'; v-mode classes also
      // allow the listed punctuation.
      bool allowed = is_syntax_character(c) || c == '/';
      if (vmode_ && in_class &&
          std::u32string_view(U"&-!#%,:;<=>@`~").find(static_cast<char32_t>(c)) != std::u32string_view::npos) {
        allowed = true;
      }
      if (!allowed) fail("Invalid escape");
    } else if (c == 'k' && has_named_groups_) {
      fail("Invalid named reference");
    }
    out.cp = c;
    return out;
  }

  // \p{...}: returns whether the property is one of strings.
  bool property_escape(bool negated) {
    if (!eat('{')) fail("Invalid property name");
    std::string name;
    std::string value;
    bool has_value = false;
    for (;;) {
      uint32_t c = cur();
      if (c == '}') {
        ++i_;
        break;
      }
      if (!(is_ascii_letter(c) || is_decimal(c) || c == '_' || c == '=')) fail("Invalid property name");
      ++i_;
      if (c == '=') {
        if (has_value) fail("Invalid property name");
        has_value = true;
      } else {
        (has_value ? value : name).push_back(static_cast<char>(c));
      }
    }
    if (has_value) {
      const std::optional<ValuedProperty> property = valued_property(name);
      if (!property || !is_property_value(*property, value)) fail("Invalid property name");
      return false;
    }
    if (is_lone_property(name)) return false;
    if (vmode_ && is_string_property(name)) {
      if (negated) fail("Invalid property name");
      return true;
    }
    fail("Invalid property name");
  }

  // A class without the v flag; the position is after '['.
  void class_body() {
    eat('^');
    for (;;) {
      if (at_end()) fail("Unterminated character class");
      if (eat(']')) return;
      ClassAtom left = class_atom();
      if (cur() == '-' && peek() != ']' && peek() != UINT32_MAX) {
        ++i_;
        ClassAtom right = class_atom();
        if (left.is_set || right.is_set) {
          if (unicode_) fail("Invalid character class");
        } else if (left.cp > right.cp) {
          fail("Range out of order in character class");
        }
      }
    }
  }

  ClassAtom class_atom() {
    ClassAtom out;
    uint32_t c = cur();
    ++i_;
    if (c == '\\') {
      if (at_end()) fail("\\ at end of pattern");
      return character_escape(true);
    }
    out.cp = combine_surrogates(c);
    return out;
  }

  // Only under u, a high surrogate followed by a low one becomes one code point, so range order
  // compares whole characters.
  uint32_t combine_surrogates(uint32_t c) {
    if (unicode_ && c >= 0xD800 && c <= 0xDBFF && cur() >= 0xDC00 && cur() <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (cur() - 0xDC00);
      ++i_;
    }
    return c;
  }

  // A class with the v flag; the position is after '['. Returns whether the
  // class may contain strings.
  bool class_set_body() {
    // A class is either a union of operands or a first operand followed by a chain of one
    // operator, && or --; mixing them fails. Union may hold strings if any operand may,
    // intersection only if all may, subtraction if the first may. "[^\q{ab}]" fails.
    if (++depth_ > kMaxNesting) fail("Pattern nested too deeply");
    bool negated = eat('^');
    bool strings = false;
    // "[]" matches nothing and holds no strings.
    if (eat(']')) {
      --depth_;
      return false;
    }
    ClassAtom first = class_set_operand(true);
    auto is_pair = [&](uint32_t c) { return cur() == c && peek() == c; };
    if (is_pair('&') || is_pair('-')) {
      if (first.is_range) fail("Invalid set operation in character class");
      uint32_t op = cur();
      strings = first.may_contain_strings;
      bool all_strings = strings;
      while (is_pair(op)) {
        i_ += 2;
        // Three ampersands, as in "[a&&&b]", fail.
        if (op == '&' && cur() == '&') fail("Invalid character in character class");
        ClassAtom next = class_set_operand(false);
        all_strings = all_strings && next.may_contain_strings;
      }
      if (op == '&') strings = all_strings;
      if (!eat(']')) fail("Invalid set operation in character class");
    } else {
      strings = first.may_contain_strings;
      for (;;) {
        if (at_end()) fail("Unterminated character class");
        if (eat(']')) break;
        // An operator after a union, as in "[ab&&c]", fails.
        if (is_pair('&') || is_pair('-')) fail("Invalid set operation in character class");
        ClassAtom next = class_set_operand(true);
        strings = strings || next.may_contain_strings;
      }
    }
    if (negated && strings) fail("Negated character class may contain strings");
    --depth_;
    return strings;
  }

  // One operand of a class set: a nested class, \q{...}, an escape, or a
  // character (a range when `allow_range`).
  ClassAtom class_set_operand(bool allow_range) {
    ClassAtom out;
    if (at_end()) fail("Unterminated character class");
    if (eat('[')) {
      out.is_set = true;
      out.may_contain_strings = class_set_body();
      return out;
    }
    // Alternatives in \q{...} are split by '|'; any whose length is not exactly one, empty ones
    // included, marks strings. "\q{a|bc}" may contain strings; "\q{a|b}" does not.
    if (cur() == '\\' && peek() == 'q') {
      i_ += 2;
      if (!eat('{')) fail("Invalid escape");
      size_t length = 0;
      for (;;) {
        if (at_end()) fail("Invalid escape");
        if (eat('}')) break;
        if (eat('|')) {
          if (length != 1) out.may_contain_strings = true;
          length = 0;
          continue;
        }
        class_set_character();
        ++length;
      }
      if (length != 1) out.may_contain_strings = true;
      out.is_set = true;
      return out;
    }
    out = class_set_character();
    // A following "--" is left as the subtraction operator rather than read as a range.
    if (!out.is_set && allow_range && cur() == '-' && peek() != '-') {
      ++i_;
      ClassAtom right = class_set_character();
      if (right.is_set) fail("Invalid character class");
      if (out.cp > right.cp) fail("Range out of order in character class");
      out.is_range = true;
    }
    return out;
  }

  // Characters in kSyntax must be escaped in v mode, and a doubled character from kDouble is
  // reserved, so "[a!!]" fails.
  ClassAtom class_set_character() {
    if (at_end()) fail("Unterminated character class");
    uint32_t c = cur();
    if (c == '\\') {
      ++i_;
      if (at_end()) fail("\\ at end of pattern");
      return character_escape(true);
    }
    static constexpr std::u32string_view kSyntax = U"()[]{}/-\\|";
    static constexpr std::u32string_view kDouble = U"&!#$%*+,.:;<=>?@^`~";
    if (kSyntax.find(static_cast<char32_t>(c)) != std::u32string_view::npos) {
      fail("Invalid character in character class");
    }
    if (kDouble.find(static_cast<char32_t>(c)) != std::u32string_view::npos && peek() == c) {
      fail("Invalid set operation in character class");
    }
    ++i_;
    ClassAtom out;
    out.cp = combine_surrogates(c);
    return out;
  }

  std::vector<uint32_t> s_;
  size_t i_ = 0;
  bool unicode_;
  bool vmode_;
  bool has_named_groups_ = false;
  // A double so it compares with the double n read in atom_escape.
  double capture_count_ = 0;
  int depth_ = 0;
  // Open disjunctions, innermost last.
  std::vector<Level> path_;
  // The positions of the named groups so far, by name.
  std::unordered_map<std::string, std::vector<size_t>> groups_;
  // Names from \k<...>, checked against groups_ once validate() finishes the pass.
  std::vector<std::string> references_;
};

// Decodes the pattern; without the u and v flags the pattern is a sequence
// of UTF-16 code units, so astral characters become surrogate pairs.
std::vector<uint32_t> decode_pattern(std::string_view pattern, bool unicode) {
  // Example: without u or v, U+1F600 becomes 0xD83D then 0xDE00.
  std::vector<uint32_t> out;
  out.reserve(pattern.size());
  size_t pos = 0;
  while (pos < pattern.size()) {
    size_t length;
    uint32_t cp = decode_utf8(pattern, pos, length);
    pos += length;
    if (cp >= 0x10000 && !unicode) {
      out.push_back(0xD800 + ((cp - 0x10000) >> 10));
      out.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out.push_back(cp);
    }
  }
  return out;
}

}  // namespace

// Each flag must come from "dgimsuyv" and appear at most once, and u and v exclude each other, so
// "gg" and "uv" fail. Returns the error message or nullopt.
std::optional<std::string> validate_regexp(std::string_view pattern, std::string_view flags) {
  std::string seen;
  for (char f : flags) {
    if (std::string_view("dgimsuyv").find(f) == std::string_view::npos || seen.find(f) != std::string::npos) {
      return "Invalid regular expression flags";
    }
    seen.push_back(f);
  }
  bool u = seen.find('u') != std::string::npos;
  bool v = seen.find('v') != std::string::npos;
  if (u && v) return "Invalid regular expression flags";
  // v also follows the u escape and surrogate rules, so the unicode argument is true for either
  // flag.
  PatternValidator validator(decode_pattern(pattern, u || v), u || v, v);
  try {
    validator.validate();
  } catch (const PatternError& e) {
    return e.message;
  }
  return std::nullopt;
}

}  // namespace dravo::javascript
