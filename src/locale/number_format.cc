/*
 * Formats an exact decimal digit by digit with a locale's number symbols, adding grouping
 * separators by digit position. Grouper decides, for one value, which integer digits are followed
 * by a separator, and write_decimal drives it over the digits. The two public writers differ only
 * in whether sign affixes are added. format_number_with_profile caches symbols by locale text, so
 * a repeated locale skips parsing.
 */
#include "locale/number_format.h"

#include "common/bounded_cache.h"
#include "common/quote_text.h"
#include "locale/locale_id.h"

namespace dravo::i18n {
namespace {

// Whether a grouping separator follows the digit at `position`.
class Grouper {
 public:
  // Grouping is on only if at least minimum_grouping digits come before the first separator. With
  // primary 3 and minimum 2, "1234" (upper 3) gives 3 - 3 + 1 = 1 and stays ungrouped, while
  // "12345" gives 2. A secondary size of 0 repeats the primary size.
  Grouper(const NumberSymbols& symbols, int32_t upper)
      : primary_(static_cast<int32_t>(symbols.primary_group)),
        secondary_(symbols.secondary_group ? static_cast<int32_t>(symbols.secondary_group)
                                           : primary_),
        on_(primary_ > 0 && upper - primary_ + 1 >= static_cast<int32_t>(symbols.minimum_grouping)) {}

  // position is the power of ten of the digit. With primary 3 and secondary 2, positions 3 and 5
  // are followed by a separator, so 1234567 prints "12,34,567".
  bool after(int32_t position) const {
    if (!on_ || position < primary_) return false;
    return (position - primary_) % secondary_ == 0;
  }

 private:
  int32_t primary_;
  int32_t secondary_;
  bool on_;
};

// The digits between `prefix` and `suffix` (either may be null).
std::string write_decimal(const NumberSymbols& symbols, const ExactDecimal& value,
                          const std::string* prefix, const std::string* suffix) {
  std::string out;
  out.reserve(static_cast<size_t>(value.upper() - value.lower() + 1) * 2 + 16);
  if (prefix) out += *prefix;
  const Grouper grouper(symbols, value.upper());
  // Starts at the highest position the value holds, so typed leading zeros are written and counted
  // for grouping ("0001234" gives "0,001,234"). The p > 0 test keeps a separator off the end of
  // the integer part.
  for (int32_t p = value.upper(); p >= 0; --p) {
    // digit_at gives the digit as a character '0' to '9', which, less '0', indexes the locale's
    // ten digit strings.
    out += symbols.digits[static_cast<size_t>(value.digit_at(p) - '0')];
    if (p > 0 && grouper.after(p)) out += symbols.grouping;
  }
  // The decimal separator and fraction digits appear only when the value has digits below the
  // units, and are never grouped.
  if (value.lower() < 0) {
    out += symbols.decimal;
    for (int32_t p = -1; p >= value.lower(); --p) {
      out += symbols.digits[static_cast<size_t>(value.digit_at(p) - '0')];
    }
  }
  if (suffix) out += *suffix;
  return out;
}

}  // namespace

std::string format_exact_decimal(const NumberSymbols& symbols, const ExactDecimal& value) {
  // A sign kept from the text, as in "-0" or "+5", gets the locale's affixes; an unsigned value
  // gets none.
  if (value.sign() == DecimalSign::kMinus) {
    return write_decimal(symbols, value, &symbols.minus_prefix, &symbols.minus_suffix);
  }
  if (value.sign() == DecimalSign::kPlus) {
    return write_decimal(symbols, value, &symbols.plus_prefix, &symbols.plus_suffix);
  }
  return write_decimal(symbols, value, nullptr, nullptr);
}

std::string format_unsigned_decimal(const NumberSymbols& symbols, const ExactDecimal& value) {
  return write_decimal(symbols, value, nullptr, nullptr);
}

I18nResult<ExactDecimal> parse_format_value(std::string_view value) {
  auto decimal = parse_exact_decimal(value);
  if (decimal) return std::move(*decimal);
  return std::unexpected(i18n_error("I18N_FORMAT_NUMBER_VALUE",
                                    "invalid exact decimal " + quote_text(value) + ": " +
                                        std::string(describe(decimal.error()))));
}

I18nResult<std::string> format_number_with_profile(const ProfileMap<NumberProfile>& profiles,
                                                   std::string_view locale,
                                                   std::string_view profile,
                                                   std::string_view value) {
  if (auto found = find_number_profile(profiles, profile); !found) {
    return std::unexpected(std::move(found.error()));
  }
  // The symbols by the locale text as written: a text seen before is known
  // to parse and to have symbols, so only the value is left to fail.
  static BoundedCache<std::shared_ptr<const NumberSymbols>> by_text(128);
  // The profile check above runs on every call. A hit means this exact text parsed and had symbols
  // before, so only the value can still fail.
  if (const auto known = by_text.find(locale)) {
    auto decimal = parse_format_value(value);
    if (!decimal) return std::unexpected(std::move(decimal.error()));
    return format_exact_decimal(**known, *decimal);
  }
  // The locale is parsed before the value, so with both bad the locale error is reported.
  auto locale_id = parse_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto decimal = parse_format_value(value);
  if (!decimal) return std::unexpected(std::move(decimal.error()));
  auto symbols = shared_number_symbols(*locale_id, "number", profile);
  if (!symbols) return std::unexpected(std::move(symbols.error()));
  // Only successes reach here, so a failing locale text is parsed again on each call. Texts longer
  // than the cache's key limit are never stored and are resolved anew each time.
  if (locale.size() <= decltype(by_text)::kMaxKeyBytes) by_text.insert(locale, *symbols);
  return format_exact_decimal(**symbols, *decimal);
}

}  // namespace dravo::i18n
