// Exact decimal numbers read from ASCII text, never through floating point.
//
// An ExactDecimal is a sign and the digits of a range of positions, from
// 10^upper (upper >= 0) down to 10^lower (lower <= 0). The range is what is
// displayed: typed leading zeros of the integer part and trailing zeros of
// the fraction stay ("007.50" keeps three integer and two fraction digits),
// and a zero keeps its sign ("-0"). Positions lie in -32768..32767, so at
// most 32768 digits on either side of the point.
//
// Text syntax (parse_exact_decimal): an optional "-" or "+", digits with at
// most one "." that may start but not end them, then optionally "e" or "E",
// an optional "-" and digits. Nothing else: no spaces, grouping or other
// signs. With an exponent the value is multiplied by that power of ten and
// its range trimmed to the significant digits where they lie beyond the
// point ("007e1" is 70, "1.50e-1" is 0.15, "1.50e1" is 15.0); an all-zero
// value ignores its exponent ("0.00e1" is 0.00).
#ifndef DRAVO_LOCALE_EXACT_DECIMAL_H_
#define DRAVO_LOCALE_EXACT_DECIMAL_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace dravo::i18n {

enum class DecimalSign { kNone, kMinus, kPlus };

inline constexpr int32_t kMaxDecimalPosition = 32767;
inline constexpr int32_t kMinDecimalPosition = -32768;

enum class DecimalParseError {
  kSyntax,   // "Failed to parse the input string"
  kLimit,    // "Magnitude or number of digits exceeded"
};

class ExactDecimal;
std::expected<ExactDecimal, DecimalParseError> parse_exact_decimal(std::string_view text);

class ExactDecimal {
 public:
  ExactDecimal() = default;  // 0

  DecimalSign sign() const { return sign_; }
  int32_t upper() const { return upper_; }
  int32_t lower() const { return lower_; }
  // The ASCII digit at a position ('0' outside the displayed range).
  char digit_at(int32_t position) const {
    if (position > upper_ || position < lower_) return '0';
    return digits_[static_cast<size_t>(upper_ - position)];
  }
  bool is_zero() const { return digits_.find_first_not_of('0') == std::string::npos; }

  // Multiplies by 10^exponent: the digits move, zeros fill the positions
  // opened between them and the point, and the range still includes
  // position 0. Returns false, leaving the value unchanged, when a displayed
  // position would leave -32768..32767.
  bool multiply_pow10(int32_t exponent);

  // Narrows the range to the leading and last non-zero digits where these
  // lie beyond position 0 (a no-op for zero).
  void trim_to_significant();

  // Narrows the upper end of the range to the leading non-zero digit, or to
  // position 0 when the integer part is all zeros ("007.50" -> "7.50").
  void trim_leading_zeros();

 private:
  friend std::expected<ExactDecimal, DecimalParseError> parse_exact_decimal(std::string_view text);
  DecimalSign sign_ = DecimalSign::kNone;
  std::string digits_ = "0";  // positions upper_ down to lower_
  int32_t upper_ = 0;
  int32_t lower_ = 0;
};

std::string_view describe(DecimalParseError error);

// Plain positional ASCII text: "-" for a negative value (negative zero
// included, a plus sign is not written), the integer digits, then "." and
// the fraction digits when the range goes below position 0.
std::string decimal_to_plain_string(const ExactDecimal& value);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_EXACT_DECIMAL_H_
