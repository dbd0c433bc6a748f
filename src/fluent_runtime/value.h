// The values a Fluent pattern computes with.
//
// A Value is text, a number, nothing, or an error. Numbers come only from
// number literals; they keep the count of fraction digits written, so that
// "1.50" is shown as written. An error carries the text that stands in its
// place when it is shown ("{$name}", "NAME()"); as a selector it chooses the
// default variant, and as a function argument it has no text.
#ifndef DRAVO_FLUENT_RUNTIME_VALUE_H_
#define DRAVO_FLUENT_RUNTIME_VALUE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dravo::fluent_runtime {

class Value {
 public:
  enum class Kind { kNone, kText, kNumber, kError };

  Value() = default;
  static Value text(std::string text) { return Value(Kind::kText, std::move(text)); }
  static Value number(double value, std::size_t fraction_digits = 0);
  static Value error(std::string shown) { return Value(Kind::kError, std::move(shown)); }
  // A text value whose text stays where it is: it must outlive the value.
  static Value borrowed_text(std::string_view text);
  // The same value, its text (if any) read from `other` instead of copied:
  // for values that must not outlive the one they were taken from.
  static Value borrow(const Value& other);

  Kind kind() const { return kind_; }
  bool borrowed() const { return borrowed_.has_value(); }
  bool is_error() const { return kind_ == Kind::kError; }
  double number_value() const { return number_; }

  // The text a function sees: the text of a text value; for a number its
  // value in plain decimal notation with the fewest digits that read back
  // as the same double (3 -> "3", 1.5 -> "1.5"); nothing for other values.
  std::optional<std::string> argument_text() const;

  // The text of a text value, without a copy; null for every other kind.
  std::optional<std::string_view> text_if() const {
    if (kind_ != Kind::kText) return std::nullopt;
    return borrowed_ ? *borrowed_ : std::string_view(text_);
  }

  // Appends what shown_text() gives.
  void append_shown(std::string& out) const;

  // The text written when the value is shown in a pattern: a number keeps
  // its written fraction digits ("1.50"); an error shows its stand-in.
  std::string shown_text() const;

 private:
  Value(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_ = Kind::kNone;
  std::string text_;
  std::optional<std::string_view> borrowed_;  // a text value's text, when borrowed
  double number_ = 0;
  std::size_t fraction_digits_ = 0;
};

// The shortest plain decimal text that reads back as `value`.
std::string shortest_decimal_text(double value);

}  // namespace dravo::fluent_runtime

#endif  // DRAVO_FLUENT_RUNTIME_VALUE_H_
