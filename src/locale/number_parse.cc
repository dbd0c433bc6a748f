/*
 * Turns text a user typed in a locale's number format into plain ASCII decimal text, or into an
 * incomplete or invalid state with a token naming the first problem found. parse_number sends text
 * that holds an ASCII e or E under the scientific notation to parse_scientific. That function
 * checks the mantissa with parse_localized_number and then scales it as an exact decimal; all
 * other text goes straight to parse_localized_number. That check runs in a fixed order: white
 * space, sign affixes, decimal separator, grouping, and finally digit mapping. Parsers are built
 * from the locale's number symbols and kept in a static bounded cache keyed by canonical locale
 * text, which build_number_parser and parse_number_json both draw from.
 */
#include "locale/number_parse.h"

#include <vector>

#include "common/bounded_cache.h"
#include "common/json_utf8.h"
#include "common/json_writer.h"
#include "common/quote_text.h"
#include "locale/exact_decimal.h"
#include "locale/number_symbols.h"

namespace dravo::i18n {
namespace {

// The three result makers; error is a string_view, so callers pass only string literals, which
// outlive every result.
NumberParseResult valid(std::string value) {
  return {ParseState::kValid, std::move(value), {}};
}
NumberParseResult incomplete(std::string_view token) {
  return {ParseState::kIncomplete, std::nullopt, token};
}
NumberParseResult invalid(std::string_view token) {
  return {ParseState::kInvalid, std::nullopt, token};
}

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The characters of a text; a byte that is not valid UTF-8 stands for itself
// (and so is never a digit).
class Chars {
 public:
  explicit Chars(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  // The next character, or U+FFFFFFFF for an invalid byte.
  char32_t next() {
    // decode_utf8 reports length 0 for bytes it cannot decode; stepping one byte keeps the scan
    // moving, and 0xFFFFFFFF lies outside Unicode, so it matches no digit and no white space.
    const json::DecodedChar d = json::decode_utf8(text_, pos_);
    pos_ += d.length ? d.length : 1;
    return d.length ? d.code_point : 0xFFFFFFFF;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Counts code points, with each undecodable byte counting as one, so group sizes are measured in
// characters: three Arabic-Indic digits (six bytes) count as 3.
size_t count_chars(std::string_view text) {
  size_t n = 0;
  for (Chars chars(text); !chars.done(); chars.next()) ++n;
  return n;
}

char32_t first_char(std::string_view text) { return Chars(text).next(); }

// Callers pass non-empty text only; on an empty view size() - 1 would wrap around.
char32_t last_char(std::string_view text) {
  size_t start = text.size() - 1;
  // Back to the lead byte of the last character (at most three steps).
  while (start > 0 && text.size() - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  const json::DecodedChar d = json::decode_utf8(text, start);
  // The character counts only if it decodes to exactly the bytes up to the end, so a truncated
  // sequence or stray continuation byte gives the invalid marker.
  return d.length == text.size() - start ? d.code_point : 0xFFFFFFFF;
}

// Whether white space ends the text. Where the grouping separator is white
// space (U+202F in French, U+00A0 in Polish), separators that end the text
// are not counted: "1\u202f" is a number whose next group is still being
// typed (unfinished_group), just as "1," is in English.
bool ends_with_white_space(const NumberParser& parser, std::string_view text) {
  if (!parser.grouping.empty() && is_white_space(last_char(parser.grouping))) {
    while (text.ends_with(parser.grouping)) text.remove_suffix(parser.grouping.size());
    if (text.empty()) return false;  // the leading check has spoken
  }
  return is_white_space(last_char(text));
}

// Pieces of `text` between occurrences of `separator` (non-empty).
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  // Adjacent or trailing separators give empty pieces ("1,," by "," gives "1", "", ""), which
  // check_groups relies on; an empty separator leaves the text as one piece.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = separator.empty() ? std::string_view::npos : text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// Appends the ASCII digits of `text`; false at the first other character.
bool append_ascii_digits(const std::array<char32_t, 10>& digits, std::string_view text,
                         std::string& out) {
  // A character's index in the locale's digit table becomes its ASCII digit, e.g. U+0665 at index
  // 5 becomes '5'. On failure `out` may hold part of the digits, and every caller discards it.
  for (Chars chars(text); !chars.done();) {
    const char32_t c = chars.next();
    size_t i = 0;
    while (i < 10 && digits[i] != c) ++i;
    if (i == 10) return false;
    out.push_back(static_cast<char>('0' + i));
  }
  return true;
}

// Matches `text` against a pair of sign affixes; the body between them.
std::optional<std::string_view> strip_affixes(std::string_view text, std::string_view prefix,
                                              std::string_view suffix) {
  // Two empty affixes would match any text, so such a pair counts as absent and unsigned text
  // falls through to the next sign rule.
  if (prefix.empty() && suffix.empty()) return std::nullopt;
  // The length check keeps prefix and suffix from overlapping, so text shorter than both together
  // never matches.
  if (!text.starts_with(prefix) || text.size() - prefix.size() < suffix.size() ||
      !text.ends_with(suffix)) {
    return std::nullopt;
  }
  return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

// The group checks of the integer part; nothing when the groups are fine.
std::optional<NumberParseResult> check_groups(const NumberParser& parser,
                                              const std::vector<std::string_view>& groups) {
  // An empty last group means a separator was just typed ("1,", ",", "1,,"), so the number can
  // still be finished; an empty group elsewhere ("1,,2", ",1") cannot be repaired by typing more.
  for (std::string_view group : groups) {
    if (group.empty()) {
      return groups.back().empty() ? incomplete("unfinished_group") : invalid("empty_group");
    }
  }
  // One group means no separator was typed; grouping is optional in input.
  if (groups.size() < 2) return std::nullopt;
  // A primary size of 0 means the locale does not group, so any separator is rejected.
  if (parser.primary_group == 0 || parser.secondary_group == 0) {
    return invalid("grouping_not_allowed");
  }
  // With en's primary size of 3, "1,2345" has a last group of 4 and is wrong, while "1,23" has 2
  // and may still gain a digit. The last group is checked before the others, so its token wins.
  const size_t last = count_chars(groups.back());
  if (last > parser.primary_group) return invalid("wrong_primary_group");
  if (last < parser.primary_group) return incomplete("unfinished_group");
  // Middle groups must match exactly: in hi (secondary size 2), "1,23,45,678" passes and
  // "1,234,567" fails on "234".
  for (size_t i = 1; i + 1 < groups.size(); ++i) {
    if (count_chars(groups[i]) != parser.secondary_group) return invalid("wrong_secondary_group");
  }
  // The leading group may be shorter than the secondary size but not longer: hi "123,456" and en
  // "1234,567" both fail here.
  if (count_chars(groups.front()) > parser.secondary_group) return invalid("wrong_leading_group");
  return std::nullopt;
}

// The exponent text after the marker, as a value in -32767..32767.
std::expected<int32_t, NumberParseResult> read_exponent(const NumberParser& parser,
                                                        std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::unexpected(incomplete("missing_exponent_digits"));
  std::string ascii;
  if (!append_ascii_digits(parser.digits, text, ascii)) {
    return std::unexpected(invalid("foreign_or_invalid_exponent_digit"));
  }
  int32_t value = 0;
  // The limit is tested after each digit, so the value never exceeds 327679 and an exponent of
  // twenty nines cannot overflow int32_t.
  for (char c : ascii) {
    value = value * 10 + (c - '0');
    if (value > 32767) return std::unexpected(invalid("exponent_out_of_range"));
  }
  // The range is symmetric, so "-32768" is rejected like "32768".
  return negative ? -value : value;
}

NumberParseResult parse_scientific(const NumberParser& parser, std::string_view text,
                                   size_t marker) {
  // The marker is the first e or E; any later one in either case is rejected before the mantissa
  // is looked at, so "1e1E" gives multiple_exponents.
  if (text.find_first_of("eE", marker + 1) != std::string_view::npos) {
    return invalid("multiple_exponents");
  }
  // The mantissa gets the full localized rules and its result is returned unchanged on failure, so
  // "e5" reports empty and "1,2e5" reports unfinished_group.
  NumberParseResult mantissa = parse_localized_number(parser, text.substr(0, marker));
  if (mantissa.state != ParseState::kValid) return mantissa;
  auto exponent = read_exponent(parser, text.substr(marker + 1));
  if (!exponent) return std::move(exponent.error());
  // The mantissa is ASCII text produced by the parser, so it is read back as an exact decimal for
  // scaling.
  auto decimal = parse_exact_decimal(*mantissa.value);
  if (!decimal) return invalid("number_out_of_range");
  // A zero mantissa such as "00e32767" is still answered, as a bare "0" or "-0", because zero
  // stays zero at any scale; a non-zero one is out of range.
  if (!decimal->multiply_pow10(*exponent)) {
    if (!decimal->is_zero()) return invalid("number_out_of_range");
    return valid(decimal->sign() == DecimalSign::kMinus ? "-0" : "0");
  }
  // Digits written are kept through the shift: "2.50e1" gives "25.0" and "-0e2" gives "-000".
  return valid(decimal_to_plain_string(*decimal));
}

I18nError parse_data_error(std::string_view profile, std::string_view what) {
  return i18n_error("I18N_NUMBER_PARSE_DATA", "number profile " + quote_text(profile) +
                                                  " did not load decimal " + std::string(what));
}

// The parser of the locale's symbols, built afresh.
I18nResult<NumberParser> load_number_parser(const LocaleId& locale, std::string_view profile) {
  // The kind "number parser" is the text that symbol-loading data errors use to name this caller.
  auto symbols = load_number_symbols(locale, "number parser", profile);
  if (!symbols) return std::unexpected(std::move(symbols.error()));
  if (symbols->decimal.empty() || symbols->grouping.empty()) {
    return std::unexpected(parse_data_error(profile, "symbols"));
  }
  NumberParser parser;
  // Each digit must be exactly one code point, because append_ascii_digits matches one character
  // at a time; an empty or multi-character digit is a data error.
  for (size_t i = 0; i < 10; ++i) {
    const std::string& digit = symbols->digits[i];
    const json::DecodedChar d =
        digit.empty() ? json::DecodedChar{0, 0} : json::decode_utf8(digit, 0);
    if (d.length == 0 || d.length != digit.size()) {
      return std::unexpected(parse_data_error(profile, "digits"));
    }
    parser.digits[i] = d.code_point;
  }
  parser.decimal = std::move(symbols->decimal);
  parser.grouping = std::move(symbols->grouping);
  parser.minus_prefix = std::move(symbols->minus_prefix);
  parser.minus_suffix = std::move(symbols->minus_suffix);
  parser.plus_prefix = std::move(symbols->plus_prefix);
  parser.plus_suffix = std::move(symbols->plus_suffix);
  parser.numbering_system = std::move(symbols->numbering_system);
  parser.primary_group = symbols->primary_group;
  // When the data gives no secondary size, groups above the last one take the primary size.
  parser.secondary_group = symbols->secondary_group ? symbols->secondary_group : symbols->primary_group;
  return parser;
}

}  // namespace

namespace {

// Keyed by `canonical`, not by profile: the parser depends on the locale alone, and `profile` only
// names the profile in errors from a build.
I18nResult<std::shared_ptr<const NumberParser>> shared_number_parser(const LocaleId& locale,
                                                                     std::string_view canonical,
                                                                     std::string_view profile) {
  static BoundedCache<NumberParser> cache(128);
  return cache.get_or_build(canonical, [&] { return load_number_parser(locale, profile); });
}

}  // namespace

I18nResult<std::shared_ptr<const NumberParser>> shared_number_parser(const LocaleId& locale,
                                                                     std::string_view profile) {
  // A LocaleId's canonical key is its to_string text.
  return shared_number_parser(locale, to_string(locale), profile);
}

I18nResult<std::shared_ptr<const NumberParser>> shared_number_parser(const FormatLocale& locale,
                                                                     std::string_view profile) {
  // A FormatLocale already carries its canonical text, so none is rebuilt.
  return shared_number_parser(locale.id, locale.text, profile);
}

I18nResult<NumberParser> build_number_parser(const LocaleId& locale, std::string_view profile) {
  auto parser = shared_number_parser(locale, profile);
  if (!parser) return std::unexpected(std::move(parser.error()));
  // Copies the shared parser, so the caller owns an independent value.
  return **parser;
}

NumberParseResult parse_localized_number(const NumberParser& parser, std::string_view text) {
  if (text.empty()) return incomplete("empty");
  // Only leading and trailing white space is caught here; white space inside that is not the
  // grouping separator fails later as a digit, e.g. en "1 2".
  if (is_white_space(first_char(text)) || ends_with_white_space(parser, text)) {
    return invalid("whitespace");
  }
  bool negative = false;
  std::optional<std::string_view> body =
      strip_affixes(text, parser.minus_prefix, parser.minus_suffix);
  if (body) {
    negative = true;
  } else if (!(body = strip_affixes(text, parser.plus_prefix, parser.plus_suffix))) {
    if (text[0] == '+' || text[0] == '-') {
      negative = text[0] == '-';
      body = text.substr(1);
    }
  }
  if (body && body->empty()) return incomplete("sign_without_digits");
  // Without a sign the whole text is the number.
  const std::string_view number = body.value_or(text);

  // "." splits into two empty parts and reports missing_integer_digits before the empty fraction
  // is seen.
  const std::vector<std::string_view> parts = split(number, parser.decimal);
  if (parts.size() > 2) return invalid("multiple_decimal_separators");
  if (parts[0].empty()) return incomplete("missing_integer_digits");
  if (parts.size() == 2 && parts[1].empty()) return incomplete("missing_fraction_digits");

  const std::vector<std::string_view> groups = split(parts[0], parser.grouping);
  // Groups are checked before any digit is mapped, so "1,.5" reports unfinished_group.
  if (auto problem = check_groups(parser, groups)) return std::move(*problem);

  std::string ascii;
  // Each digit maps to one ASCII byte from one or more bytes, and separators are dropped, so room
  // for the text plus a leading '-' suffices.
  ascii.reserve(number.size() + 1);
  if (negative) ascii.push_back('-');
  for (std::string_view group : groups) {
    // Appending group by group drops the grouping separators.
    if (!append_ascii_digits(parser.digits, group, ascii)) return invalid("foreign_or_invalid_digit");
  }
  if (parts.size() == 2) {
    // Digits are mapped integer part first, so "1a.2,3" reports a bad digit before this check sees
    // the separator in the fraction.
    if (!parser.grouping.empty() && parts[1].find(parser.grouping) != std::string_view::npos) {
      return invalid("grouping_in_fraction");
    }
    ascii.push_back('.');
    if (!append_ascii_digits(parser.digits, parts[1], ascii)) {
      return invalid("foreign_or_invalid_digit");
    }
  }
  // Only a range check: up to 32768 integer digits are accepted. The ASCII text itself is
  // returned, so "007" stays "007".
  if (!parse_exact_decimal(ascii)) return invalid("number_out_of_range");
  return valid(std::move(ascii));
}

NumberParseResult parse_number(const NumberParser& parser, NumberNotation notation,
                               std::string_view text) {
  // Only ASCII e or E marks an exponent, and only under this notation; otherwise "1e5" fails as a
  // digit.
  if (notation == NumberNotation::kDecimalOrScientific) {
    if (const size_t marker = text.find_first_of("eE"); marker != std::string_view::npos) {
      return parse_scientific(parser, text, marker);
    }
  }
  return parse_localized_number(parser, text);
}

json::Result<std::string> write_number_parse_result_json(const NumberParseResult& result) {
  json::Writer writer(128);
  writer.begin_object();
  writer.string_field("state", to_text(result.state));
  writer.key("value");
  // An absent value and an empty error token are both written as JSON null.
  if (result.value) {
    writer.string(*result.value);
  } else {
    writer.null();
  }
  writer.key("error");
  if (result.error.empty()) {
    writer.null();
  } else {
    writer.string(result.error);
  }
  writer.end_object();
  return std::move(writer).finish();
}

I18nResult<std::string> parse_number_json(const ProfileMap<NumberProfile>& profiles,
                                          std::string_view locale, std::string_view profile,
                                          std::string_view input) {
  // The profile is looked up before the locale, so an unknown profile is reported even when the
  // locale text is also invalid.
  auto found = find_number_profile(profiles, profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = parse_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto parser = shared_number_parser(*locale_id, profile);
  if (!parser) return std::unexpected(std::move(parser.error()));
  // The notation comes from the profile's input settings; the parse outcome is a result, never an
  // error.
  const NumberParseResult result = parse_number(**parser, (*found)->input.notation, input);
  auto json = write_number_parse_result_json(result);
  // Only a writer failure becomes an error here, under I18N_NUMBER_PARSE_JSON.
  if (!json) return std::unexpected(i18n_error("I18N_NUMBER_PARSE_JSON", json.error().message()));
  return std::move(*json);
}

}  // namespace dravo::i18n
