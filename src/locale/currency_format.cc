/*
 * Formats an exact decimal amount as money in a locale. The code's shape is checked first. The
 * amount is then rounded to the currency's fraction digits, taken from a sorted built-in table or
 * two when the code is absent. The digits are written with the locale's number symbols and placed
 * inside the affixes that ICU's short currency display puts around a probe number. The symbols and
 * affixes for a locale and code are built once and held in two bounded caches, one keyed by the
 * caller's locale text and one by the parsed locale's text, so a repeated pair skips locale
 * parsing and ICU work.
 */
#include "locale/currency_format.h"

#include <unicode/currunit.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <array>

#include "common/bounded_cache.h"
#include "common/quote_text.h"
#include "locale/format_data_error.h"
#include "locale/formatted_span.h"
#include "locale/icu_locale.h"
#include "locale/locale_id.h"
#include "locale/number_format.h"
#include "locale/number_symbols.h"

namespace dravo::i18n {
namespace {

// Codes in ascending byte order and one word per code: bits 0-3 digits,
// 4-7 rounding, 8-11 cash digits (15: absent), 12-15 cash rounding (15:
// absent, 14: 50).
constexpr std::array<std::string_view, 70> kCurrencyCodes = {
    "ADP", "AFN", "ALL", "AMD", "BHD", "BIF", "BYR", "CAD", "CHF", "CLF", "CLP", "COP", "CRC", "CZK",
    "DJF", "DKK", "ESP", "GNF", "GYD", "HUF", "IDR", "IQD", "IRR", "ISK", "ITL", "JOD", "JPY", "KMF",
    "KPW", "KRW", "KWD", "LAK", "LBP", "LUF", "LYD", "MGA", "MGF", "MMK", "MNT", "MRO", "MUR", "NOK",
    "OMR", "PKR", "PYG", "RSD", "RWF", "SEK", "SLL", "SOS", "STD", "SYP", "TMM", "TND", "TRL", "TWD",
    "TZS", "UGX", "UYI", "UYW", "UZS", "VEF", "VND", "VUV", "XAF", "XOF", "XPF", "YER", "ZMK", "ZWD",
};
// Each word lines up by index with the code at the same index in kCurrencyCodes, so both arrays
// must change together and keep the same length.
constexpr std::array<uint16_t, 70> kCurrencyWords = {
    0xFF00, 0xFF00, 0xFF00, 0x0002, 0xFF03, 0xFF00, 0xFF00, 0x5F02, 0x5F02, 0xFF04, 0xFF00, 0xFF00,
    0x0002, 0x0002, 0xFF00, 0xEF02, 0xFF00, 0xFF00, 0x0002, 0x5F00, 0xFF00, 0xFF00, 0xFF00, 0xFF00,
    0xFF00, 0xFF03, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF03, 0xFF00, 0xFF00, 0xFF00, 0xFF03, 0xFF00,
    0xFF00, 0xFF00, 0x0002, 0xFF00, 0x0002, 0x0002, 0xFF03, 0xFF00, 0xFF00, 0x0002, 0xFF00, 0x0002,
    0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF03, 0xFF00, 0x0002, 0x0002, 0xFF00, 0xFF00, 0xFF04,
    0x0002, 0x0002, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00,
};

// Runs at compile time; strict less-than also rejects a repeated code, which the binary search in
// lookup_currency_fractions could not tell apart.
constexpr bool codes_sorted() {
  for (size_t i = 1; i < kCurrencyCodes.size(); ++i) {
    if (!(kCurrencyCodes[i - 1] < kCurrencyCodes[i])) return false;
  }
  return true;
}
static_assert(codes_sorted(), "the currency codes must be sorted for binary search");

// Unpacks one table word by the bit layout above: a cash nibble of 15 leaves that optional empty,
// and a cash rounding nibble of 14 becomes 50 because four bits cannot hold 50.
CurrencyFractions decode(uint16_t word) {
  CurrencyFractions out;
  out.digits = word & 0xF;
  out.rounding = (word >> 4) & 0xF;
  if (const uint8_t cash = (word >> 8) & 0xF; cash != 15) out.cash_digits = cash;
  if (const uint8_t cash = (word >> 12) & 0xF; cash != 15) out.cash_rounding = cash == 14 ? 50 : cash;
  return out;
}

// Only the shape is checked: any three letters A to Z pass, whether in the table or not, and the
// bytes of non-ASCII letters fail the range test.
bool is_currency_code(std::string_view code) {
  return code.size() == 3 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The text around the number in the locale's short currency display.
I18nResult<NumberAffixes> currency_affixes(const LocaleId& locale, std::string_view code,
                                           std::string_view profile) {
  // One status threads through building the currency unit and formatting, so a failure in either
  // surfaces at the single check below.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString iso = icu::UnicodeString::fromUTF8(code);
  const icu::CurrencyUnit unit(iso.getTerminatedBuffer(), status);
  // Formats the number 1 only so that number_affixes can split the result into the text before and
  // after the number; the probe's own digits are discarded.
  const icu::number::FormattedNumber probe =
      icu::number::NumberFormatter::withLocale(to_icu_locale(locale))
          .unit(unit)
          .unitWidth(UNUM_UNIT_WIDTH_SHORT)
          .formatDecimal("1", status);
  if (U_FAILURE(status)) return std::unexpected(format_data_error("currency", profile, icu_error_text(status)));
  auto affixes = number_affixes(probe);
  // number_affixes yields nothing when the probe holds no number to cut around, which is reported
  // as a data error for this profile.
  if (!affixes) {
    return std::unexpected(format_data_error("currency", profile, "the currency pattern has no number"));
  }
  return std::move(*affixes);
}

// What a locale writes amounts of a currency with.
struct CurrencyDisplay {
  std::shared_ptr<const NumberSymbols> symbols;
  NumberAffixes affixes;
};

// The symbols, then the affixes of currency_affixes (failing in that order),
// kept per locale and currency code.
I18nResult<std::shared_ptr<const CurrencyDisplay>> currency_display(const FormatLocale& locale,
                                                                    std::string_view code,
                                                                    std::string_view profile) {
  // Shared by every call in the process and keyed by the FormatLocale's text and the code joined
  // with '|'.
  static BoundedCache<CurrencyDisplay> cache(128);
  std::string key;
  key.reserve(locale.text.size() + 1 + code.size());
  key += locale.text;
  key += '|';
  key += code;
  // The builder runs only on a miss and fails at the first missing piece, symbols before affixes.
  return cache.get_or_build(key, [&]() -> I18nResult<CurrencyDisplay> {
    auto symbols = shared_number_symbols(locale.id, "currency", profile);
    if (!symbols) return std::unexpected(std::move(symbols.error()));
    auto affixes = currency_affixes(locale.id, code, profile);
    if (!affixes) return std::unexpected(std::move(affixes.error()));
    return CurrencyDisplay{std::move(*symbols), std::move(*affixes)};
  });
}

}  // namespace

std::optional<CurrencyFractions> lookup_currency_fractions(std::string_view code) {
  // Binary search relies on the order asserted by codes_sorted; an absent code lands on its
  // successor or on the end, so both the end and equality are tested.
  const auto it = std::lower_bound(kCurrencyCodes.begin(), kCurrencyCodes.end(), code);
  if (it == kCurrencyCodes.end() || *it != code) return std::nullopt;
  return decode(kCurrencyWords[static_cast<size_t>(it - kCurrencyCodes.begin())]);
}

std::optional<ExactDecimal> round_to_fraction_digits(const ExactDecimal& value, uint32_t digits) {
  // The position of the last kept digit: two fraction digits give last = -2.
  const int32_t last = -static_cast<int32_t>(digits);
  // Exactly `digits` fraction digits already: nothing to round or pad.
  if (value.lower() == last) return value;
  std::string magnitude;
  // Collects digits from the highest position down to last, so positions below the value's lowest
  // digit must read as '0' for "1.5" to pad to "150".
  for (int32_t p = value.upper(); p >= last; --p) magnitude.push_back(value.digit_at(p));
  // Only the first dropped digit decides, so "1.004999" at two digits keeps "1.00"; the sign is
  // added afterwards, which makes halves round away from zero.
  if (value.digit_at(last - 1) >= '5') {
    size_t i = magnitude.size();
    while (i > 0 && magnitude[i - 1] == '9') magnitude[--i] = '0';
    // A carry past the top digit adds a new leading '1', so "000" becomes "1000", one integer
    // digit longer.
    if (i == 0) {
      magnitude.insert(magnitude.begin(), '1');
    } else {
      ++magnitude[i - 1];
    }
  }
  // The last `digits` characters are the fraction: "1000" with two digits splits into "10" and
  // "00", giving "10.00".
  const size_t integer_digits = magnitude.size() - digits;
  std::string text;
  text.reserve(magnitude.size() + 2);
  // Both explicit signs are kept, so "-0.001" becomes "-0.00" and "+1" keeps its plus.
  if (value.sign() == DecimalSign::kMinus) text.push_back('-');
  if (value.sign() == DecimalSign::kPlus) text.push_back('+');
  text.append(magnitude, 0, integer_digits);
  if (digits > 0) text.append(".").append(magnitude, integer_digits);
  // The result is built by reparsing the text; a failure here is the carry beyond the largest
  // position that the header describes.
  auto rounded = parse_exact_decimal(text);
  if (!rounded) return std::nullopt;
  return std::move(*rounded);
}

I18nResult<std::string> format_currency_with_profile(const ProfileMap<EmptyProfile>& profiles,
                                                     std::string_view locale,
                                                     std::string_view profile,
                                                     std::string_view value,
                                                     std::string_view currency) {
  // The profile is checked before anything else, so an unknown profile wins over a bad code,
  // locale or value.
  if (auto found = find_profile(profiles, "currency", profile); !found) {
    return std::unexpected(std::move(found.error()));
  }
  if (!is_currency_code(currency)) {
    return std::unexpected(i18n_error(
        "I18N_CURRENCY_CODE",
        "currency code must be exactly three uppercase ASCII letters; got " + quote_text(currency)));
  }
  // The display by the locale text as written and the code: a pair seen
  // before is known to parse and to have its data, so only the value is
  // left to fail.
  static BoundedCache<std::shared_ptr<const CurrencyDisplay>> by_text(128);
  std::string key;
  key.reserve(locale.size() + 1 + currency.size());
  key += locale;
  key += '|';
  key += currency;
  std::shared_ptr<const CurrencyDisplay> display;
  std::shared_ptr<const FormatLocale> locale_id;  // read only when the pair is new
  // A hit skips find_format_locale entirely; entries are inserted only after currency_display
  // succeeded, so a hit implies the locale parses and has data.
  if (const auto known = by_text.find(key)) {
    display = *known;
  } else {
    auto found = find_format_locale(locale);
    if (!found) return std::unexpected(std::move(found.error()));
    locale_id = std::move(*found);
  }
  auto amount = parse_format_value(value);
  if (!amount) return std::unexpected(std::move(amount.error()));
  // Codes outside the table take the struct's defaults of two digits and no increment; the cash
  // digits and cash rounding are never used here.
  const CurrencyFractions fractions = lookup_currency_fractions(currency).value_or(CurrencyFractions{});
  // A currency with a rounding increment is refused rather than rounded by digits alone.
  if (fractions.rounding != 0) {
    return std::unexpected(i18n_error("I18N_CURRENCY_ROUNDING_UNRATIFIED",
                                      "currency " + quote_text(currency) +
                                          " requires rounding increment " +
                                          std::to_string(fractions.rounding) +
                                          ", which is not checked yet"));
  }
  // The error text is built here, reporting the rounded value as over the decimal limit rather
  // than as a parse failure.
  auto rounded = round_to_fraction_digits(*amount, fractions.digits);
  if (!rounded) {
    return std::unexpected(i18n_error("I18N_FORMAT_NUMBER_VALUE",
                                      "invalid exact decimal " + quote_text(value) + ": " +
                                          std::string(describe(DecimalParseError::kLimit))));
  }
  // Reached only on a cache miss, where locale_id was set; the display is built after the value
  // parsed and rounded, so a bad value never triggers ICU work.
  if (!display) {
    auto built = currency_display(*locale_id, currency, profile);
    if (!built) return std::unexpected(std::move(built.error()));
    display = *built;
    // Over-long keys are served but not cached, so each call with one rebuilds through
    // currency_display and its own cache.
    if (key.size() <= decltype(by_text)::kMaxKeyBytes) by_text.insert(key, display);
  }
  // The number is written with the locale's symbols alone, then placed between the currency
  // affixes.
  return place_number(display->affixes, format_exact_decimal(*display->symbols, *rounded));
}

}  // namespace dravo::i18n
