/*
 * Tests the literal and character rules from catalog_values that the message functions rely on,
 * calls each function directly with positional and named values, and has a runtime bundle format
 * Fluent text shaped like generated text. Answers are compared as shown text, with the error value
 * shown as ERROR.
 */
#include "catalog/message_functions.h"

#include <gtest/gtest.h>

#include "catalog/catalog_values.h"
#include "fluent/parser.h"

namespace dravo::i18n {
namespace {

using fluent_runtime::NamedValues;
using fluent_runtime::Value;

// The shown text of a function's answer: "ERROR" for the error value.
std::string shown(const Value& value) { return value.is_error() ? "ERROR" : value.shown_text(); }

Value text(std::string_view t) { return Value::text(std::string(t)); }

// Integer literals allow a minus sign but no leading zeros, and -0 is not one; decimal literals
// allow -0 and a fraction. The canonical form drops trailing fractional zeros, a bare .0 and the
// sign of zero, so -0.00 becomes 0 and 5.10 becomes 5.1. Leading zeros, a dot at either end, a
// plus sign and exponents are refused.
TEST(CatalogValuesTest, LiteralRules) {
  struct Case {
    std::string_view text;
    bool integer, decimal;
    std::optional<std::string> canonical;
  };
  const Case cases[] = {
      {"0", true, true, "0"},       {"-0", false, true, "0"},      {"-0.00", false, true, "0"},
      {"12", true, true, "12"},     {"-7", true, true, "-7"},      {"100", true, true, "100"},
      {"5.10", false, true, "5.1"}, {"5.0", false, true, "5"},     {"-0.50", false, true, "-0.5"},
      {"007", false, false, {}},    {"012", false, false, {}},     {"1.", false, false, {}},
      {".5", false, false, {}},     {"+1", false, false, {}},      {"1e3", false, false, {}},
      {"00.1", false, false, {}},   {"", false, false, {}},        {"-", false, false, {}},
      {"1.2.3", false, false, {}},  {"-0.5", false, true, "-0.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_integer_literal(c.text), c.integer) << c.text;
    EXPECT_EQ(is_decimal_literal(c.text), c.decimal) << c.text;
    EXPECT_EQ(canonicalize_decimal_literal(c.text), c.canonical) << c.text;
  }
}

TEST(CatalogValuesTest, CharacterAndShapeRules) {
  EXPECT_TRUE(contains_bidi_control("a\u202Eb"));
  EXPECT_TRUE(contains_bidi_control("\u061C"));
  EXPECT_TRUE(contains_bidi_control("\u2069"));
  // U+2028, U+200D and U+2065 are not bidi controls, while U+2069 is; vertical tab and form feed
  // are not paragraph boundaries, but the newline controls, U+0085 and U+2029 are.
  EXPECT_FALSE(contains_bidi_control("\u2028\u200D\u2065"));
  for (std::string_view boundary : {"\n", "\r", "\x1C", "\x1D", "\x1E", "\u0085", "\u2029"}) {
    EXPECT_TRUE(contains_paragraph_boundary("a" + std::string(boundary))) << boundary;
  }
  EXPECT_FALSE(contains_paragraph_boundary("\u2028\v\f"));
  // A datetime shape needs a T and a zone, Z or an offset; T- passes, so the shape is checked, not
  // the date, and a non-ASCII character fails it.
  EXPECT_TRUE(has_datetime_shape("2024-01-02T03:04:05Z"));
  EXPECT_TRUE(has_datetime_shape("2024-01-02T03:04:05+02:00"));
  EXPECT_TRUE(has_datetime_shape("T-"));
  EXPECT_FALSE(has_datetime_shape("2024-01-02"));
  EXPECT_FALSE(has_datetime_shape("2024-01-02T03:04:05"));
  EXPECT_FALSE(has_datetime_shape("2024-01-02T03:04\u00e9Z"));
  EXPECT_TRUE(has_slot_marker_shape("__DRAVO_SLOT__"));
  EXPECT_FALSE(has_slot_marker_shape("__DRAVO_SLOT_"));  // no "__" after the prefix's "_"
  EXPECT_FALSE(has_slot_marker_shape("__DRAVO_SLOT_x"));
}

TEST(MessageFunctionsTest, DravoTextAndSlot) {
  // A number shows its argument text, and extra positional arguments are ignored. Named arguments,
  // a newline, U+2029, U+200F and an error argument are refused, while U+2028 is kept inside the
  // isolate.
  EXPECT_EQ(shown(dravo_text_function(std::vector{text("a")}, {})), "\u2068a\u2069");
  EXPECT_EQ(shown(dravo_text_function(std::vector{Value::number(5)}, {})), "\u20685\u2069");
  EXPECT_EQ(shown(dravo_text_function(std::vector{text("a"), text("b")}, {})), "\u2068a\u2069");
  EXPECT_EQ(shown(dravo_text_function({}, {})), "ERROR");
  EXPECT_EQ(shown(dravo_text_function(std::vector{text("a")}, {{"x", text("y")}})), "ERROR");
  EXPECT_EQ(shown(dravo_text_function(std::vector{text("a\nb")}, {})), "ERROR");
  EXPECT_EQ(shown(dravo_text_function(std::vector{text("a\u2029")}, {})), "ERROR");
  EXPECT_EQ(shown(dravo_text_function(std::vector{text("a\u200Fb")}, {})), "ERROR");
  EXPECT_EQ(shown(dravo_text_function(std::vector{text("a\u2028b")}, {})), "\u2068a\u2028b\u2069");
  EXPECT_EQ(shown(dravo_text_function(std::vector{Value::error("x")}, {})), "ERROR");

  // A marker comes back as is, with no isolation marks.
  EXPECT_EQ(shown(slot_function(std::vector{text("__DRAVO_SLOT__")}, {})), "__DRAVO_SLOT__");
  EXPECT_EQ(shown(slot_function(std::vector{text("__DRAVO_SLOT_x")}, {})), "ERROR");
  EXPECT_EQ(shown(slot_function(std::vector{text("__DRAVO_SLOT__")}, {{"a", text("b")}})), "ERROR");
}

TEST(MessageFunctionsTest, Number) {
  FormatRegistrySpec registry;
  registry.number["plain"] = {};
  auto number = number_function(registry, "en");
  const NamedValues profile = {{"profile", text("plain")}};
  // In en the plain profile groups thousands and keeps both fraction digits of the input.
  EXPECT_EQ(shown(number(std::vector{text("1234.50")}, profile)), "\u20681,234.50\u2069");
  // A second named argument, a missing or unknown profile, text that is no number, and no argument
  // at all are each refused.
  EXPECT_EQ(shown(number(std::vector{text("12")}, {{"profile", text("plain")}, {"x", text("y")}})),
            "ERROR");
  EXPECT_EQ(shown(number(std::vector{text("12")}, {})), "ERROR");
  EXPECT_EQ(shown(number(std::vector{text("12")}, {{"profile", text("nope")}})), "ERROR");
  EXPECT_EQ(shown(number(std::vector{text("twelve")}, profile)), "ERROR");
  EXPECT_EQ(shown(number({}, profile)), "ERROR");
  auto arabic = number_function(registry, "ar-u-nu-arab");
  // The -u-nu-arab extension in the locale switches the digits to U+0661 and U+0662.
  EXPECT_EQ(shown(arabic(std::vector{text("12")}, profile)), "\u2068\u0661\u0662\u2069");
}

TEST(MessageFunctionsTest, Plural) {
  auto locale = parse_locale_id("en");
  auto plural = plural_function(*load_plural_rules(*locale, PluralKind::kCardinal),
                                *load_plural_rules(*locale, PluralKind::kOrdinal));
  auto call = [&](std::string_view value, NamedValues named) {
    return shown(plural(std::vector{text(value)}, named));
  };
  // Exact keys compare canonical decimals, so 2.00 matches 2, and the text after the first colon
  // is the answer, even when empty or holding another colon. A key that is no decimal falls back
  // to the category, while an item without a colon, or an empty list, is an error.
  EXPECT_EQ(call("2", {{"exact", text("2:pair,3:trio")}}), "pair");
  EXPECT_EQ(call("3", {{"exact", text("2:pair,3:trio")}}), "trio");
  EXPECT_EQ(call("2.00", {{"exact", text("2:pair")}}), "pair");
  EXPECT_EQ(call("2", {{"exact", text("2:a:b")}}), "a:b");
  EXPECT_EQ(call("2", {{"exact", text("2:")}}), "");
  EXPECT_EQ(call("2", {{"exact", text("x:pair")}}), "other");
  EXPECT_EQ(call("2", {{"exact", text("2")}}), "ERROR");
  EXPECT_EQ(call("2", {{"exact", text("")}}), "ERROR");
  // Without exact, English cardinal rules give one for 1 and 1.0 and other for 1.5; ordinal mode
  // gives one, two and few.
  EXPECT_EQ(call("1", {}), "one");
  EXPECT_EQ(call("1.0", {}), "one");
  EXPECT_EQ(call("1.5", {}), "other");
  EXPECT_EQ(call("1", {{"mode", text("ordinal")}}), "one");
  EXPECT_EQ(call("2", {{"mode", text("ordinal")}}), "two");
  EXPECT_EQ(call("23", {{"mode", text("ordinal")}}), "few");
  // An unknown mode fails by itself but not when an exact key matches first; an unknown named
  // argument always fails.
  EXPECT_EQ(call("1", {{"mode", text("sideways")}}), "ERROR");
  EXPECT_EQ(call("1", {{"mode", text("sideways")}, {"exact", text("1:x")}}), "x");
  EXPECT_EQ(call("01", {}), "ERROR");
  EXPECT_EQ(call("abc", {}), "ERROR");
  EXPECT_EQ(call("1", {{"other", text("x")}}), "ERROR");
  // A value of 40001 digits is refused, while 32001 digits and a fraction with 32000 zeros are
  // accepted.
  EXPECT_EQ(call("1" + std::string(40000, '0'), {}), "ERROR");  // beyond exact decimals
  EXPECT_EQ(call("1" + std::string(300, '0'), {}), "other");
  EXPECT_EQ(call("1" + std::string(32000, '0'), {}), "other");
  EXPECT_EQ(call("0." + std::string(32000, '0') + "1", {}), "other");
  EXPECT_EQ(shown(plural({}, {})), "ERROR");
}

TEST(MessageFunctionsTest, PluralRulesFollowTheLocale) {
  auto ru = parse_locale_id("ru");
  auto rules = load_plural_rules(*ru, PluralKind::kCardinal);
  ASSERT_TRUE(rules);
  // Russian cardinal rules give few and many for integers and other for 1.5; a locale without
  // plural data still gets rules that answer other.
  EXPECT_EQ(rules->select("3"), "few");
  EXPECT_EQ(rules->select("5"), "many");
  EXPECT_EQ(rules->select("1.5"), "other");
  auto unknown = parse_locale_id("zxx");
  EXPECT_EQ(load_plural_rules(*unknown, PluralKind::kCardinal)->select("1"), "other");
}

TEST(MessageFunctionsTest, RuntimeBundleRunsGeneratedText) {
  FormatRegistrySpec registry;
  registry.number["plain"] = {};
  auto locale = parse_locale_id("en");
  auto bundle = create_runtime_bundle("en", *locale, registry);
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->use_isolating());
  // DRAVO_PLURAL answers exact-z only for 0; 1 selects one, and 1000 selects other, formatted by
  // NUMBER.
  auto parsed = fluent::parse_resource(
      "m = { DRAVO_PLURAL($n, exact: \"0:exact-z\") ->\n"
      "    [exact-z] none\n"
      "    [one] { DRAVO_TEXT($n) } item\n"
      "   *[other] { NUMBER($n, profile: \"plain\") } items\n"
      "}\n"
      "bad = { DRAVO_TEXT() } { DATETIME($n) }\n");
  ASSERT_TRUE(parsed.errors.empty());
  bundle->add_resource(std::move(parsed.resource));
  auto format = [&](std::string_view id, std::string_view n, std::vector<fluent_runtime::FormatError>& errors) {
    return bundle->format_pattern(*bundle->get_message(id)->value, {{"n", text(n)}}, errors);
  };
  std::vector<fluent_runtime::FormatError> errors;
  EXPECT_EQ(format("m", "0", errors), "none");
  EXPECT_EQ(format("m", "1", errors), "\u20681\u2069 item");
  EXPECT_EQ(format("m", "1000", errors), "\u20681,000\u2069 items");
  // An error selector takes the default, where NUMBER refuses the text too.
  EXPECT_EQ(format("m", "x", errors), "NUMBER() items");
  EXPECT_TRUE(errors.empty());
  // DRAVO_TEXT with no argument shows as DRAVO_TEXT() and adds no error, while the unregistered
  // DATETIME shows in braces and adds the one error.
  EXPECT_EQ(format("bad", "1", errors), "DRAVO_TEXT() {DATETIME()}");
  ASSERT_EQ(errors.size(), 1u);  // only the unknown function is an error
}

}  // namespace
}  // namespace dravo::i18n
