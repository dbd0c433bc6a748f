/*
 * Turns localized percent text into an exact ratio string. build_percent_parser learns the affixes
 * by formatting fixed probes and cutting the locale's rendering of the number out of each result.
 * parse_with_affixes tries the learned patterns in stored order and passes the text between the
 * affixes to the number parser, and percent_to_ratio applies the pattern's sign and divides by
 * 100. shared_percent_parser caches parsers per locale.
 */
#include "locale/percent_parse.h"

#include "common/bounded_cache.h"
#include "common/quote_text.h"
#include "locale/exact_decimal.h"
#include "locale/number_format.h"
#include "locale/percent_format.h"
#include "locale/temporal_template.h"

namespace dravo::i18n {
namespace {

constexpr std::string_view kPercentProbe = "1234567.89";
constexpr std::string_view kNegativePercentProbe = "-1234567.89";

// The length check stops prefix and suffix from overlapping. So "-" alone does not match prefix
// "-" with suffix "%", and the body length the caller computes cannot wrap around.
bool matches(const PercentPattern& pattern, std::string_view text) {
  return text.starts_with(pattern.prefix) &&
         text.size() - pattern.prefix.size() >= pattern.suffix.size() &&
         text.ends_with(pattern.suffix);
}

NumberParseResult parse_with_affixes(const PercentParser& parser, std::string_view input) {
  // Bidi controls are rejected and bidi marks are removed before matching, because the learned
  // affixes also have their marks stripped.
  auto cleaned = reject_bidi_controls(input);
  if (!cleaned) return {cleaned.error().state, std::nullopt, cleaned.error().token};
  const std::string& text = *cleaned;
  for (const PercentPattern& pattern : parser.patterns) {
    if (!matches(pattern, text)) continue;
    const std::string_view body = std::string_view(text).substr(
        pattern.prefix.size(), text.size() - pattern.prefix.size() - pattern.suffix.size());
    // The first matching pattern decides. An empty body still reaches the number parser, which
    // reports "empty" for input such as "%".
    return percent_to_ratio(parse_localized_number(parser.numbers, body), pattern.negative);
  }
  // When no pattern matches, a percent sign in the wrong place is an error. Text with no percent
  // sign, including "", is only incomplete.
  if (!text.empty() && (text.find('%') != std::string::npos ||
                        text.find("\u066a") != std::string::npos)) {
    return {ParseState::kInvalid, std::nullopt, "wrong_percent_affix"};
  }
  return {ParseState::kIncomplete, std::nullopt, "missing_percent_affix"};
}

}  // namespace

I18nResult<PercentPattern> learn_percent_affixes(std::string_view text, std::string_view number,
                                                 bool negative, std::string_view profile) {
  const size_t at = text.find(number);
  if (at == std::string_view::npos) {
    return std::unexpected(i18n_error("I18N_PERCENT_PARSE_DATA",
                                      "percent profile " + quote_text(profile) +
                                          " did not preserve its localized number"));
  }
  return PercentPattern{negative, strip_bidi_marks(text.substr(0, at)),
                        strip_bidi_marks(text.substr(at + number.size()))};
}

I18nResult<PercentParser> build_percent_parser(const LocaleId& locale, std::string_view profile) {
  auto numbers = build_number_parser(locale, profile);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  auto formatter = build_percent_formatter(locale, "percent parser", profile);
  if (!formatter) return std::unexpected(std::move(formatter.error()));
  ExactDecimal probes[2];
  for (int i = 0; i < 2; ++i) {
    const std::string_view text = i == 0 ? kPercentProbe : kNegativePercentProbe;
    auto probe = parse_format_value(text);
    if (!probe) return std::unexpected(std::move(probe.error()));
    probes[i] = std::move(*probe);
  }
  // The plain localized rendering of the positive probe is the anchor searched for in each
  // displayed text. The negative display must contain it too, so the minus ends up in a learned
  // prefix or suffix.
  const std::string number = format_exact_decimal(formatter->symbols, probes[0]);
  const auto display = [&](const ExactDecimal& probe, PercentDisplay how) {
    // The Arabic percent sign is substituted using the number parser's numbering system, so the
    // learned affixes hold U+066A wherever input in that locale will.
    return apply_arabic_percent_sign(write_percent(*formatter, probe, how),
                                     numbers->numbering_system);
  };
  const std::string standard = display(probes[0], PercentDisplay::kStandard);
  const std::string minus = display(probes[1], PercentDisplay::kStandard);
  const std::string plus = display(probes[0], PercentDisplay::kAlwaysSign);

  PercentParser parser{std::move(*numbers), {}};
  // Signed patterns are stored before the standard one. Where the standard prefix is empty, that
  // pattern would otherwise also match "-5%" and "+5%".
  const std::pair<const std::string*, bool> learned[3] = {
      {&minus, true}, {&plus, false}, {&standard, false}};
  for (size_t i = 0; i < 3; ++i) {
    auto pattern = learn_percent_affixes(*learned[i].first, number, learned[i].second, profile);
    if (!pattern) return std::unexpected(std::move(pattern.error()));
    parser.patterns[i] = std::move(*pattern);
  }
  return parser;
}

NumberParseResult percent_to_ratio(NumberParseResult result, bool negative) {
  if (result.state != ParseState::kValid || !result.value) return result;
  const std::string& typed = *result.value;
  // No minus is added when the number already carries one, so a negative pattern around "-5" still
  // gives "-5".
  const bool add_minus = negative && (typed.empty() || typed.front() != '-');
  auto decimal = parse_exact_decimal(add_minus ? "-" + typed : typed);
  if (!decimal) return {ParseState::kInvalid, std::nullopt, "number_out_of_range"};
  // Dividing by 100 can fail when the fraction is already at the digit limit. A zero is still
  // returned as "0" or "-0" with its sign, and any other value is out of range.
  if (!decimal->multiply_pow10(-2)) {
    if (!decimal->is_zero()) return {ParseState::kInvalid, std::nullopt, "number_out_of_range"};
    return {ParseState::kValid, decimal->sign() == DecimalSign::kMinus ? "-0" : "0", {}};
  }
  return {ParseState::kValid, decimal_to_plain_string(*decimal), {}};
}

I18nResult<std::shared_ptr<const PercentParser>> shared_percent_parser(const LocaleId& locale,
                                                                       std::string_view profile) {
  // Holds at most 128 parsers keyed by the locale string alone. The profile only names errors, so
  // parsers built under different profile names are interchangeable.
  static BoundedCache<PercentParser> cache(128);
  return cache.get_or_build(to_string(locale),
                            [&] { return build_percent_parser(locale, profile); });
}

NumberParseResult parse_percent(const PercentParser& parser, PercentAffix affix,
                                std::string_view text) {
  if (affix == PercentAffix::kOmit) {
    // In omit mode the whole text is the number, with no bidi filtering and no affix matching, so
    // a percent sign is just an invalid character.
    return percent_to_ratio(parse_localized_number(parser.numbers, text), false);
  }
  return parse_with_affixes(parser, text);
}

I18nResult<std::string> parse_percent_json(const ProfileMap<PercentProfile>& profiles,
                                           std::string_view locale, std::string_view profile,
                                           std::string_view input) {
  auto found = find_percent_profile(profiles, profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = parse_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto parser = shared_percent_parser(*locale_id, profile);
  if (!parser) return std::unexpected(std::move(parser.error()));
  auto json = write_number_parse_result_json(parse_percent(**parser, (*found)->input.affix, input));
  if (!json) return std::unexpected(i18n_error("I18N_PERCENT_PARSE_JSON", json.error().message()));
  return std::move(*json);
}

}  // namespace dravo::i18n
