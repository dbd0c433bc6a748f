/*
 * Builds a locale's percent formatter by probing ICU's percent display for the text around a
 * number, caches it, and writes exact decimal ratios as percentages. format_percent_with_profile
 * checks the profile, resolves the locale, and builds the number parser. It then scales the ratio
 * by 100 with ratio_to_percent, writes it with write_percent and swaps in the Arabic percent sign
 * where needed. Two bounded caches share the work: one keyed by the parsed locale holds
 * formatters, and one keyed by the raw locale text lets a repeated text skip parsing and parser
 * building. The symbols come from load_number_symbols, so the digits inside the pattern match the
 * decimal formatter.
 */
#include "locale/percent_format.h"

#include <unicode/numberformatter.h>

#include "common/bounded_cache.h"
#include "locale/format_data_error.h"
#include "locale/icu_locale.h"
#include "locale/number_format.h"
#include "locale/number_parse.h"

namespace dravo::i18n {
namespace {

// The pattern text around the number of the locale's percent display of a
// one-digit probe.
std::optional<NumberAffixes> probe_affixes(const icu::number::LocalizedNumberFormatter& format,
                                           const char* probe, UErrorCode& status) {
  const icu::number::FormattedNumber formatted = format.formatDecimal(probe, status);
  if (U_FAILURE(status)) return std::nullopt;
  return number_affixes(formatted);
}

}  // namespace

I18nResult<PercentFormatter> build_percent_formatter(const LocaleId& locale,
                                                     std::string_view kind,
                                                     std::string_view profile) {
  auto symbols = load_number_symbols(locale, kind, profile);
  if (!symbols) return std::unexpected(std::move(symbols.error()));
  UErrorCode status = U_ZERO_ERROR;
  // The ICU locale carries the loaded numbering system, so the probed pattern agrees with the
  // symbols that fill the number in.
  const icu::number::LocalizedNumberFormatter standard =
      icu::number::NumberFormatter::withLocale(to_icu_locale(locale, symbols->numbering_system))
          .unit(icu::NoUnit::percent());
  const icu::number::LocalizedNumberFormatter always =
      icu::number::LocalizedNumberFormatter(standard).sign(UNUM_SIGN_ALWAYS);
  // The probes are "1" for the unsigned pattern, "-1" for the minus pattern and "1" under
  // always-sign for the plus pattern. They share one status, and ICU calls do nothing once it has
  // failed, so it is checked once afterwards.
  auto unsigned_affixes = probe_affixes(standard, "1", status);
  auto minus_affixes = probe_affixes(standard, "-1", status);
  auto plus_affixes = probe_affixes(always, "1", status);
  // An ICU failure is reported ahead of a probe that found no number.
  if (U_FAILURE(status)) return std::unexpected(format_data_error(kind, profile, icu_error_text(status)));
  if (!unsigned_affixes || !minus_affixes || !plus_affixes) {
    return std::unexpected(format_data_error(kind, profile, "the percent pattern has no number"));
  }
  return PercentFormatter{std::move(*symbols), std::move(*unsigned_affixes),
                          std::move(*minus_affixes), std::move(*plus_affixes)};
}

I18nResult<std::shared_ptr<const PercentFormatter>> shared_percent_formatter(
    const LocaleId& locale, std::string_view kind, std::string_view profile) {
  // A function-local static is initialized once, even under concurrent first calls, and keeps 128
  // formatters. The key is the locale alone; kind and profile only shape the error text.
  static BoundedCache<PercentFormatter> cache(128);
  return cache.get_or_build(to_string(locale),
                            [&] { return build_percent_formatter(locale, kind, profile); });
}

std::string write_percent(const PercentFormatter& formatter, const ExactDecimal& number,
                          PercentDisplay display) {
  const bool minus = number.sign() == DecimalSign::kMinus;
  // A non-negative value in standard display keeps any explicit plus through the decimal writer,
  // so "+50" gives "+50%" in the unsigned pattern.
  if (display == PercentDisplay::kStandard && !minus) {
    return place_number(formatter.standard, format_exact_decimal(formatter.symbols, number));
  }
  // The signed pattern carries the sign; the number goes in without one.
  return place_number(minus ? formatter.minus : formatter.plus,
                      format_magnitude(formatter.symbols, number));
}

std::string apply_arabic_percent_sign(std::string_view text, std::string_view numbering_system) {
  std::string out(text);
  if (numbering_system != "arab" && numbering_system != "arabext") return out;
  static constexpr std::string_view kArabicPercent = "\u066a";
  // U+066A is two UTF-8 bytes, so each replacement lengthens the text by one, and the search
  // resumes after the inserted sign.
  for (size_t at = out.find('%'); at != std::string::npos; at = out.find('%', at)) {
    out.replace(at, 1, kArabicPercent);
    at += kArabicPercent.size();
  }
  return out;
}

I18nResult<ExactDecimal> ratio_to_percent(ExactDecimal ratio) {
  // The digits move two places: "0.070" becomes "007.0", and trimming leaves "7.0". The typed
  // fraction zero stays.
  if (!ratio.multiply_pow10(2)) {
    if (!ratio.is_zero()) {
      return std::unexpected(
          i18n_error("I18N_PERCENT_VALUE", "percent ratio is too large to multiply by 100"));
    }
    // Only a zero can overflow harmlessly: it becomes plain zero, keeping a minus sign for "-0".
    return *parse_exact_decimal(ratio.sign() == DecimalSign::kMinus ? "-0" : "0");
  }
  ratio.trim_leading_zeros();
  return ratio;
}

I18nResult<std::string> format_percent_with_profile(const ProfileMap<PercentProfile>& profiles,
                                                    std::string_view locale,
                                                    std::string_view profile,
                                                    std::string_view value) {
  // The profile is checked first, so an unknown profile is reported before any locale error.
  if (auto found = find_percent_profile(profiles, profile); !found) {
    return std::unexpected(std::move(found.error()));
  }
  // The locale's data by the locale text as written: a text seen before is
  // known to parse and to have its data, so only the value is left to fail.
  struct PercentData {
    std::shared_ptr<const PercentFormatter> formatter;
    std::string numbering_system;  // of the locale's number parser
  };
  static BoundedCache<PercentData> by_text(128);
  // A known text skips locale parsing and parser building; only the value's parsing and scaling
  // can still fail.
  if (const auto known = by_text.find(locale)) {
    auto ratio = parse_format_value(value);
    if (!ratio) return std::unexpected(std::move(ratio.error()));
    auto number = ratio_to_percent(std::move(*ratio));
    if (!number) return std::unexpected(std::move(number.error()));
    return apply_arabic_percent_sign(
        write_percent(*known->formatter, *number, PercentDisplay::kStandard),
        known->numbering_system);
  }
  // The steps run in the error order that callers see: locale, number parser data, value, percent
  // scaling, percent data.
  auto locale_id = parse_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  // Only the parser's numbering system is used below; building it also brings its data errors
  // ahead of the value's.
  auto parser = shared_number_parser(*locale_id, profile);
  if (!parser) return std::unexpected(std::move(parser.error()));
  auto ratio = parse_format_value(value);
  if (!ratio) return std::unexpected(std::move(ratio.error()));
  auto number = ratio_to_percent(std::move(*ratio));
  if (!number) return std::unexpected(std::move(number.error()));
  auto formatter = shared_percent_formatter(*locale_id, "percent", profile);
  if (!formatter) return std::unexpected(std::move(formatter.error()));
  // Texts longer than the cache's key limit are never stored, so they take this full path on every
  // call.
  if (locale.size() <= decltype(by_text)::kMaxKeyBytes) {
    by_text.insert(locale, PercentData{*formatter, (*parser)->numbering_system});
  }
  return apply_arabic_percent_sign(write_percent(**formatter, *number, PercentDisplay::kStandard),
                                   (*parser)->numbering_system);
}

}  // namespace dravo::i18n
