/*
 * Tests how a Bundle formats messages: references to messages, attributes and terms, literals,
 * custom functions, variant selection, bidi isolation, and the error kinds and fallback text for
 * missing references, cycles and limits. They also check that overrides are reported while the
 * first entry is kept, and how Value turns numbers into argument and display text. The last two
 * tests cover sharing. One bundle can hold another's parsed resources so its entries outlive the
 * bundle that made them. A shared function table is copied only when a new name is added.
 */
#include "fluent_runtime/bundle.h"

#include <gtest/gtest.h>

#include "fluent/parser.h"

namespace dravo::fluent_runtime {
namespace {

using Kind = FormatError::Kind;

// Isolation is off by default so expected strings need no isolation marks; parse or override
// errors fail the test, but the bundle is still returned.
Bundle make_bundle(std::string_view source, bool isolating = false) {
  Bundle bundle("en");
  bundle.set_use_isolating(isolating);
  auto parsed = fluent::parse_resource(source);
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_TRUE(bundle.add_resource(std::move(parsed.resource)).empty());
  return bundle;
}

// A missing message, or one with only attributes, fails the test and gives an empty string instead
// of dereferencing null.
std::string format(const Bundle& bundle, std::string_view id, const Arguments& args,
                   std::vector<FormatError>& errors) {
  const fluent::Message* message = bundle.get_message(id);
  if (!message || !message->value) {
    ADD_FAILURE() << "no message " << id;
    return {};
  }
  return bundle.format_pattern(*message->value, args, errors);
}

// Answers the upper-cased text of its first argument, an error without one.
Value upper(std::span<const Value> positional, const NamedValues&) {
  // The empty error text still shows as "UPPER()", as the "fail" message expects.
  if (positional.empty()) return Value::error("");
  auto text = positional[0].argument_text();
  // argument_text is empty for error and default values (see ValueTest), so those also give an
  // error value.
  if (!text) return Value::error("");
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  for (char& c : *text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Value::text(*text);
}

TEST(BundleTest, FormatsReferencesLiteralsAndFunctions) {
  Bundle bundle = make_bundle(
      "-brand = Dravo\n"
      "-greet = Hi { $who }\n"
      "base = Base\n"
      "    .title = Title\n"
      "msg = { base } { base.title } { -brand } { \"lit\\u0041\" } { 1.50 } { UPPER($name) }\n"
      "term-args = { -greet(who: \"Ann\") }|{ -greet }\n"
      "fail = { UPPER() }\n");
  ASSERT_TRUE(bundle.add_function("UPPER", upper));
  // A second function under a name already taken is refused.
  EXPECT_FALSE(bundle.add_function("UPPER", upper));
  std::vector<FormatError> errors;
  // The literal 1.50 keeps both fraction digits when shown, and the escape in the string literal
  // becomes "A".
  EXPECT_EQ(format(bundle, "msg", {{"name", Value::text("ana")}}, errors),
            "Base Title Dravo litA 1.50 ANA");
  // A term sees only its own arguments; a missing one is shown, not an error.
  EXPECT_EQ(format(bundle, "term-args", {}, errors), "Hi Ann|Hi {$who}");
  // A function's error value shows as NAME() and is no formatting error.
  EXPECT_EQ(format(bundle, "fail", {}, errors), "UPPER()");
  EXPECT_TRUE(errors.empty());
}

TEST(BundleTest, MissingReferencesAreErrorsWithStandIns) {
  Bundle bundle = make_bundle(
      "attrs =\n    .a = A\n"
      "msg = { $x } { nope } { attrs } { attrs.b } { -nope } { NOPE() }\n");
  std::vector<FormatError> errors;
  EXPECT_EQ(format(bundle, "msg", {}, errors),
            "{$x} {nope} {attrs} {attrs.b} {-nope} {NOPE()}");
  // Errors follow the placeables left to right; a term's id is recorded without its dash.
  std::vector<FormatError> expected = {{Kind::kUnknownVariable, "x"},
                                       {Kind::kUnknownMessage, "nope"},
                                       {Kind::kNoValue, "attrs"},
                                       {Kind::kUnknownAttribute, "attrs.b"},
                                       {Kind::kUnknownTerm, "nope"},
                                       {Kind::kUnknownFunction, "NOPE"}};
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(debug_list<FormatError>(std::span(errors).first(1)),
            "[FormatError { kind: UnknownVariable, id: \"x\" }]");
}

TEST(BundleTest, SelectsVariants) {
  Bundle bundle = make_bundle(
      "text = { $v ->\n    [a] A\n   *[b] B\n}\n"
      "num = { 1.0 ->\n    [1] exact\n   *[other] other\n}\n"
      "cat = { 3 ->\n    [few] few\n   *[other] other\n}\n"
      "err = { UPPER() ->\n    [x] no\n   *[d] default\n}\n");
  bundle.add_function("UPPER", upper);
  // The plural rule gets the selector's decimal text: "3" maps to "few", which selects that
  // variant in "cat".
  bundle.set_plural_category([](std::string_view decimal) -> std::optional<std::string> {
    return decimal == "3" ? "few" : "other";
  });
  std::vector<FormatError> errors;
  EXPECT_EQ(format(bundle, "text", {{"v", Value::text("a")}}, errors), "A");
  EXPECT_EQ(format(bundle, "text", {{"v", Value::text("c")}}, errors), "B");
  // 1.0 picks the [1] variant, not the default.
  EXPECT_EQ(format(bundle, "num", {}, errors), "exact");
  EXPECT_EQ(format(bundle, "cat", {}, errors), "few");
  // An error value as a selector falls to the default variant and adds no formatting error.
  EXPECT_EQ(format(bundle, "err", {}, errors), "default");
  EXPECT_TRUE(errors.empty());
}

TEST(BundleTest, IsolatesPlaceablesWhenAsked) {
  Bundle bundle = make_bundle("-t = T\nm = a { $x } { -t } { \"s\" }\nalone = { $x }\n", true);
  std::vector<FormatError> errors;
  // Only the variable is wrapped in U+2068/U+2069; a term and a string literal are not. A message
  // that is one placeable alone gets no marks.
  EXPECT_EQ(format(bundle, "m", {{"x", Value::text("X")}}, errors), "a \u2068X\u2069 T s");
  EXPECT_EQ(format(bundle, "alone", {{"x", Value::text("X")}}, errors), "X");
}

TEST(BundleTest, CyclesAndPlaceableLimit) {
  Bundle bundle = make_bundle("a = { b }\nb = { a }\n");
  std::vector<FormatError> errors;
  // The cycle a -> b -> a gives exactly one kCyclic error, not one per turn.
  format(bundle, "a", {}, errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, Kind::kCyclic);

  auto placeables = [](int n) {
    std::string source = "m =";
    for (int i = 0; i < n; ++i) source += " { $x }";
    return source + "\n";
  };
  // 100 placeables format cleanly, and 101 gives kTooManyPlaceables. errors starts empty for the
  // second run because the first added none.
  Bundle hundred = make_bundle(placeables(100));
  errors.clear();
  format(hundred, "m", {{"x", Value::text("x")}}, errors);
  EXPECT_TRUE(errors.empty());
  Bundle over = make_bundle(placeables(101));
  format(over, "m", {{"x", Value::text("x")}}, errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, Kind::kTooManyPlaceables);
}

// A chain of references, each nested deep within its message: nested
// placeables count no level, so such a chain stops only at the placeable
// limit; nested calls count one each, and a chain of them stops with an
// error before it could exhaust the stack.
TEST(BundleTest, DeepReferenceChainsStopAtTheirLimits) {
  // 61 messages: each of m0..m59 refers to the next at 90 levels of nesting, and m60 ends the
  // chain. With calls, that is 60 x 90 = 5400 nested calls along the chain.
  auto chain = [](const std::string& open, const std::string& close) {
    std::string source;
    for (int i = 0; i < 60; ++i) {
      source += "m" + std::to_string(i) + " = { ";
      for (int level = 0; level < 90; ++level) source += open;
      source += " m" + std::to_string(i + 1) + " ";
      for (int level = 0; level < 90; ++level) source += close;
      source += " }\n";
    }
    return source + "m60 = end\n";
  };
  Bundle placeables = make_bundle(chain("{", "}"));
  std::vector<FormatError> errors;
  EXPECT_EQ(format(placeables, "m0", {}, errors), "end");
  EXPECT_TRUE(errors.empty());
  // errors is not cleared, but the placeable chain left it empty, so errors[0] comes from the call
  // chain.
  Bundle calls = make_bundle(chain("F(", ")"));
  format(calls, "m0", {}, errors);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].kind, Kind::kTooDeep);
}

TEST(BundleTest, AddingReportsOverridesAndKeepsTheFirst) {
  Bundle bundle("en");
  // The second resource's a and -t are reported and dropped; b is new, so it is added.
  bundle.add_resource(fluent::parse_resource("a = 1\n-t = x\n").resource);
  auto errors = bundle.add_resource(fluent::parse_resource("a = 2\n-t = y\nb = 3\n").resource);
  // The first field is true for a term, as the debug text "kind: Term" shows.
  std::vector<OverrideError> expected = {{false, "a"}, {true, "t"}};
  EXPECT_EQ(errors, expected);
  std::vector<FormatError> format_errors;
  EXPECT_EQ(format(bundle, "a", {}, format_errors), "1");
  EXPECT_EQ(format(bundle, "b", {}, format_errors), "3");
  EXPECT_EQ(debug_string(errors[1]), "OverrideError { kind: Term, id: \"t\" }");
}

TEST(ValueTest, ArgumentAndShownTexts) {
  EXPECT_EQ(Value::number(3).argument_text(), "3");
  EXPECT_EQ(Value::number(1.5, 2).argument_text(), "1.5");
  EXPECT_EQ(Value::number(1.5, 2).shown_text(), "1.50");
  EXPECT_EQ(Value::number(2, 1).shown_text(), "2.0");
  // Large numbers come out in full digits, not exponent form.
  EXPECT_EQ(Value::number(1e21).argument_text(), "1000000000000000000000");
  EXPECT_EQ(Value::number(-0.0).argument_text(), "0");
  EXPECT_FALSE(Value::error("x").argument_text());
  EXPECT_FALSE(Value().argument_text());
}

TEST(BundleTest, SharesEntriesOfHeldResourcesAndOutlivesTheirFirstBundle) {
  // Made on the heap so it can be destroyed while next still uses its entries.
  auto shared = std::make_unique<Bundle>(make_bundle("a = A { b }\nb = B\n-t = T\n"));
  Bundle next("en");
  next.set_use_isolating(false);
  // next holds shared's resource, so a, b and -t stay alive after shared.reset().
  next.hold_resources_of(*shared);
  auto parsed = fluent::parse_resource("b = New { -t }\n");
  ASSERT_TRUE(parsed.errors.empty());
  auto changed = std::make_shared<const fluent::Resource>(std::move(parsed.resource));
  next.hold_resource(changed);
  // An empty result means the id was new. The changed b is added before shared's b, so the later
  // one is the reported override.
  EXPECT_FALSE(next.add_entry(*shared->get_message("a")));
  EXPECT_FALSE(next.add_entry(std::get<fluent::Message>(changed->body.front())));
  EXPECT_FALSE(next.add_entry(*shared->get_term("t")));
  auto repeated = next.add_entry(*shared->get_message("b"));
  ASSERT_TRUE(repeated);
  EXPECT_EQ(*repeated, (OverrideError{false, "b"}));
  // Ids a, b and t give 3 entries. The 2 held resources hold shared's three entries plus the
  // changed b, so 4 held entries.
  EXPECT_EQ(next.entries(), 3u);
  EXPECT_EQ(next.held_resources(), 2u);
  EXPECT_EQ(next.held_entries(), 4u);
  shared.reset();
  std::vector<FormatError> errors;
  // a refers to b, which resolves to the changed b, which in turn uses shared's term.
  EXPECT_EQ(format(next, "a", {}, errors), "A New T");
  EXPECT_TRUE(errors.empty());
}

TEST(BundleTest, SharedFunctionsAreCopiedBeforeOneIsAdded) {
  Bundle first("en");
  ASSERT_TRUE(first.add_function("UPPER", upper));
  Bundle second("en");
  second.share_functions_of(first);
  EXPECT_TRUE(second.shares_functions_with(first));
  EXPECT_EQ(second.get_function("UPPER"), first.get_function("UPPER"));
  // Refusing a name that is already there leaves the table shared.
  EXPECT_FALSE(second.add_function("UPPER", upper));
  EXPECT_TRUE(second.shares_functions_with(first));
  // Adding a new name copies the table first, so first never sees LOWER and second keeps UPPER.
  EXPECT_TRUE(second.add_function("LOWER", upper));
  EXPECT_FALSE(second.shares_functions_with(first));
  EXPECT_EQ(first.get_function("LOWER"), nullptr);
  EXPECT_NE(second.get_function("UPPER"), nullptr);
}

}  // namespace
}  // namespace dravo::fluent_runtime
