/*
 * Parses decimal text exactly into an ExactDecimal and writes it back in plain form without an
 * exponent. A value keeps a sign, a digit string and two positions: upper_ is the power of ten of
 * the first digit and lower_ that of the last, and position 0 is inside that range in every method
 * shown. parse_exact_decimal splits off the sign, the exponent, the integer part and the fraction,
 * limits each side's length, then shifts by the exponent through multiply_pow10 and trims with
 * trim_to_significant. decimal_to_plain_string walks the positions from upper() down to lower().
 */
#include "locale/exact_decimal.h"

#include <algorithm>
#include <optional>

namespace dravo::i18n {
namespace {

// A side longer than this fails with kLimit, not kSyntax.
constexpr size_t kMaxSideDigits = 32768;
// Exponents are read saturated here: anything beyond moves every digit out
// of range anyway.
constexpr int64_t kExponentCap = 1'000'000;

// The empty string passes, so callers check emptiness themselves.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-"? digits, at least one digit; the value saturated at kExponentCap.
std::optional<int32_t> parse_exponent(std::string_view text) {
  bool negative = false;
  // Only '-' is accepted, so "1e+5" fails: "+5" has a non-digit and the whole parse is a syntax
  // error.
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || !all_digits(text)) return std::nullopt;
  int64_t value = 0;
  // Clamping at each step keeps the value within kExponentCap, so the loop cannot overflow and the
  // cast to int32_t fits; "99999999" reads as 1000000.
  for (char c : text) value = std::min(kExponentCap, value * 10 + (c - '0'));
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

std::string_view describe(DecimalParseError error) {
  return error == DecimalParseError::kLimit ? "Magnitude or number of digits exceeded"
                                            : "Failed to parse the input string";
}

// The new range always includes position 0, and each new position p is read from old position p -
// exponent. For 1.25 (upper 0, lower -2) with exponent 3, the new positions 3..0 read old
// positions 0..-3.
bool ExactDecimal::multiply_pow10(int32_t exponent) {
  const int64_t new_upper = std::max<int64_t>(0, int64_t{upper_} + exponent);
  const int64_t new_lower = std::min<int64_t>(0, int64_t{lower_} + exponent);
  // Range limits are checked before any allocation; on failure the value is left unchanged.
  if (new_upper > kMaxDecimalPosition || new_lower < kMinDecimalPosition) return false;
  std::string digits;
  digits.reserve(static_cast<size_t>(new_upper - new_lower + 1));
  for (int64_t p = new_upper; p >= new_lower; --p) {
    digits.push_back(digit_at(static_cast<int32_t>(p - exponent)));
  }
  digits_ = std::move(digits);
  upper_ = static_cast<int32_t>(new_upper);
  lower_ = static_cast<int32_t>(new_lower);
  return true;
}

// An all-zero value returns unchanged. upper_ drops to the highest nonzero digit only when that
// digit is above the units, and lower_ rises to the lowest nonzero digit only when that digit is
// below the units. For "012.30" (digits "01230", upper 2, lower -2): leading 1, trailing -1,
// giving "123" at 1..-1, which is 12.3.
void ExactDecimal::trim_to_significant() {
  const size_t first = digits_.find_first_not_of('0');
  if (first == std::string::npos) return;
  const size_t last = digits_.find_last_not_of('0');
  const int32_t leading = upper_ - static_cast<int32_t>(first);
  const int32_t trailing = upper_ - static_cast<int32_t>(last);
  const int32_t new_upper = leading > 0 ? leading : upper_;
  const int32_t new_lower = trailing < 0 ? trailing : lower_;
  digits_ = digits_.substr(static_cast<size_t>(upper_ - new_upper),
                           static_cast<size_t>(new_upper - new_lower + 1));
  upper_ = new_upper;
  lower_ = new_lower;
}

// The loop stops at position 0, so the units digit is kept: "007.5" becomes upper 0 with digits
// "75".
void ExactDecimal::trim_leading_zeros() {
  int32_t new_upper = upper_;
  while (new_upper > 0 && digit_at(new_upper) == '0') --new_upper;
  digits_.erase(0, static_cast<size_t>(upper_ - new_upper));
  upper_ = new_upper;
}

std::expected<ExactDecimal, DecimalParseError> parse_exact_decimal(std::string_view text) {
  const auto syntax = std::unexpected(DecimalParseError::kSyntax);
  ExactDecimal value;
  // A leading '+' is recorded as kPlus, and only one sign is taken.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    value.sign_ = text[0] == '-' ? DecimalSign::kMinus : DecimalSign::kPlus;
    text.remove_prefix(1);
  }
  std::string_view mantissa = text;
  std::optional<int32_t> exponent;
  if (const size_t marker = text.find_first_of("eE"); marker != std::string_view::npos) {
    // A marker at index 0 leaves no mantissa, so "e5" is refused. A second 'e' ends up in the
    // exponent text and fails the digit check.
    if (marker == 0) return syntax;
    mantissa = text.substr(0, marker);
    exponent = parse_exponent(text.substr(marker + 1));
    if (!exponent) return syntax;
  }
  const size_t point = mantissa.find('.');
  const std::string_view integer = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  // This rejects "-" (an empty mantissa) and "1.2.3", whose fraction "2.3" is not all digits.
  if (mantissa.empty() || !all_digits(integer) || !all_digits(fraction)) return syntax;
  if (point != std::string_view::npos && fraction.empty()) return syntax;  // "5." or "."
  if (integer.size() > kMaxSideDigits || fraction.size() > kMaxSideDigits) {
    return std::unexpected(DecimalParseError::kLimit);
  }
  // An empty integer part becomes "0" so that position 0 exists: ".25" becomes "025" with upper 0
  // and lower -2.
  value.digits_ = integer.empty() ? std::string("0") : std::string(integer);
  value.digits_ += fraction;
  value.upper_ = integer.empty() ? 0 : static_cast<int32_t>(integer.size()) - 1;
  value.lower_ = -static_cast<int32_t>(fraction.size());
  // Zero skips the shift, so "0e999999" gives zero without a limit error and keeps the fraction
  // length its text had.
  if (exponent && !value.is_zero()) {
    if (!value.multiply_pow10(*exponent)) return std::unexpected(DecimalParseError::kLimit);
    value.trim_to_significant();
  }
  return value;
}

std::string decimal_to_plain_string(const ExactDecimal& value) {
  std::string out;
  // Room for the upper - lower + 1 digits plus a sign and a point; 12.3 (upper 1, lower -1) needs
  // 5.
  out.reserve(static_cast<size_t>(value.upper() - value.lower() + 3));
  if (value.sign() == DecimalSign::kMinus) out.push_back('-');
  // Positions from upper() down to 0 are always written, so at least one digit comes before any
  // point.
  for (int32_t p = value.upper(); p >= 0; --p) out.push_back(value.digit_at(p));
  if (value.lower() < 0) {
    out.push_back('.');
    for (int32_t p = -1; p >= value.lower(); --p) out.push_back(value.digit_at(p));
  }
  return out;
}

}  // namespace dravo::i18n
