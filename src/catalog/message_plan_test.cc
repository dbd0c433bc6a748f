#include "catalog/message_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "catalog/message_functions.h"
#include "fluent/parser.h"

namespace dravo::i18n {
namespace {

using fluent_runtime::Value;

// A runtime bundle of English holding `text`, with a "plain" number profile.
RuntimeBundle bundle_of(std::string_view text) {
  FormatRegistrySpec registry;
  registry.number["plain"] = {};
  auto bundle = create_runtime_bundle("en", *parse_locale_id("en"), registry);
  EXPECT_TRUE(bundle.has_value());
  auto parsed = fluent::parse_resource(std::string(text));
  EXPECT_TRUE(parsed.errors.empty());
  bundle->add_resource(std::move(parsed.resource));
  return std::move(*bundle);
}

// What the bundle writes, or "ERROR" when it records an error.
std::string bundle_text(const RuntimeBundle& bundle, const fluent::Pattern& pattern,
                        const StringMap& values) {
  fluent_runtime::Arguments arguments;
  for (const auto& [name, value] : values) arguments.emplace(name, Value::borrowed_text(value));
  std::vector<fluent_runtime::FormatError> errors;
  std::string text = bundle.format_pattern(pattern, arguments, errors);
  return errors.empty() ? text : "ERROR";
}

std::string plan_text(const MessagePlan& plan, const StringMap& values) {
  std::vector<std::string_view> views;
  for (const auto& [name, value] : values) views.push_back(value);
  std::string text;
  run_message_plan(plan, views, text);
  return text;
}

const std::string kMarker = "__DRAVO_SLOT_" + std::string(32, 'a') + "_" + std::string(64, 'b') + "__";

constexpr std::string_view kCatalog = R"(-brand = Dravo
-nested = { -brand } Browser
greeting = Hi { DRAVO_TEXT($name) }
    .title = Title of { DRAVO_TEXT($name) } at { -brand }
text = Hello, { DRAVO_TEXT($name) }, welcome to { -nested }!
plural = { DRAVO_PLURAL($n, exact: "0:exact-zero") ->
    [exact-zero] nothing
    [one] one file
   *[other] { NUMBER($n, profile: "plain") } files
}
ordinal = { DRAVO_PLURAL($n, mode: "ordinal") ->
    [one] {$n}st
    [two] {$n}nd
   *[other] {$n}th
}
strings = { $g ->
    [female] She { -brand }
   *[other] They
}
slots = Read { SLOT($a) } then { SLOT($b) }.
numbers = { NUMBER($n, profile: "plain") } or { NUMBER($n, profile: "missing") } or { NUMBER("12", profile: "plain") }
refer = { greeting }, again { "literal" } { { DRAVO_TEXT($name) } } ({ greeting.title })
)";

// Every value given to the planned messages: the plan writes what the bundle writes.
TEST(MessagePlanTest, WritesWhatTheBundleWrites) {
  const RuntimeBundle bundle = bundle_of(kCatalog);
  struct Case {
    std::string_view id;
    std::vector<StringMap> argument_sets;
  };
  const Case cases[] = {
      {"text", {{{"name", "Ann"}}, {{"name", ""}}, {{"name", "\u00e9l\u00e8ve"}}}},
      {"plural", {{{"n", "0"}}, {{"n", "1"}}, {{"n", "1.0"}}, {{"n", "12345"}}, {{"n", "-2.50"}}, {{"n", "x"}}}},
      {"ordinal", {{{"n", "1"}}, {{"n", "2"}}, {{"n", "3"}}, {{"n", "22"}}, {{"n", "1.5"}}}},
      {"strings", {{{"g", "female"}}, {{"g", "other"}}, {{"g", "male"}}, {{"g", ""}}}},
      {"slots", {{{"a", kMarker}, {"b", kMarker}}, {{"a", "plain"}, {"b", kMarker}}}},
      {"numbers", {{{"n", "1234.5"}}, {{"n", "-0"}}, {{"n", "1e3"}}, {{"n", "abc"}}}},
      {"refer", {{{"name", "Ann"}}}},
  };
  for (const Case& c : cases) {
    const fluent::Message* message = bundle.get_message(c.id);
    ASSERT_NE(message, nullptr) << c.id;
    StringMap contract;
    for (const auto& [name, value] : c.argument_sets[0]) contract[name] = "str";
    auto plan = build_message_plan(bundle, *message->value, contract);
    ASSERT_TRUE(plan.has_value()) << c.id;
    for (const StringMap& values : c.argument_sets) {
      EXPECT_EQ(plan_text(*plan, values), bundle_text(bundle, *message->value, values)) << c.id;
    }
  }
}

TEST(MessagePlanTest, ConstantPatternsAreOneText) {
  const RuntimeBundle bundle = bundle_of("-brand = Dravo\nsynced = { -brand } keeps { \"tabs\" } in sync.\nempty = { \"\" }\n");
  auto synced = build_message_plan(bundle, *bundle.get_message("synced")->value, {});
  ASSERT_TRUE(synced.has_value());
  ASSERT_NE(synced->constant_text(), nullptr);
  EXPECT_EQ(*synced->constant_text(), "Dravo keeps tabs in sync.");
  auto empty = build_message_plan(bundle, *bundle.get_message("empty")->value, {});
  ASSERT_TRUE(empty.has_value());
  ASSERT_NE(empty->constant_text(), nullptr);
  EXPECT_EQ(*empty->constant_text(), "");
}

// Patterns whose formatting could record an error, or needs more than a
// plan holds, are left to the bundle.
TEST(MessagePlanTest, LeavesOtherPatternsToTheBundle) {
  std::string many = "many =";
  for (int i = 0; i < 101; ++i) many += " { DRAVO_TEXT($x) }";
  std::string hundred = "hundred =";
  for (int i = 0; i < 100; ++i) hundred += " { DRAVO_TEXT($x) }";
  const RuntimeBundle bundle = bundle_of(
      "-term-var = { $x }\n"
      "-term-args = { DRAVO_TEXT($x) }\n"
      "unknown = { DRAVO_TEXT($y) }\n"
      "term-var = { -term-var }\n"
      "term-args = { -term-args(x: \"a\") }\n"
      "missing-term = { -nothing }\n"
      "missing-message = { nothing }\n"
      "missing-attribute = { unknown.title }\n"
      "cycle = { cycle }\n"
      "function = { UPPER($x) }\n"
      "number = { 5 }\n"
      "selector = { \"a\" ->\n   *[a] A\n}\n" +
      many + "\n" + hundred + "\n");
  const StringMap contract = {{"x", "str"}};
  for (std::string_view id : {"unknown", "term-var", "term-args", "missing-term", "missing-message",
                              "missing-attribute", "cycle", "function", "number", "selector", "many"}) {
    EXPECT_FALSE(build_message_plan(bundle, *bundle.get_message(id)->value, contract).has_value()) << id;
  }
  EXPECT_TRUE(build_message_plan(bundle, *bundle.get_message("hundred")->value, contract).has_value());
}

// A planner keeps its buffers from plan to plan, also after a walk that gave
// up halfway (text gathered, references entered): every plan it makes, in
// any order, is the plan a planner of its own makes.
TEST(MessagePlanTest, OnePlannerPlansAsFreshOnes) {
  const RuntimeBundle bundle = bundle_of(std::string(kCatalog) +
                                         "text-then-missing = Text { -brand } more { nothing }\n"
                                         "deep-missing = Before { refer } { missing-after }\n"
                                         "missing-after = After { -brand } { nothing }\n"
                                         "variant-text = { $g ->\n    [a] A { -brand } tail\n   *[b] B\n} end\n"
                                         "cycle = Loop { cycle }\n");
  const StringMap values = {{"g", "a"}, {"n", "2"}, {"name", "Ann"}, {"a", "x"}, {"b", "y"}};
  StringMap contract;
  for (const auto& [name, value] : values) contract[name] = "str";
  std::vector<const fluent::Message*> messages;
  for (std::string_view id : {"greeting", "text", "plural", "ordinal", "strings", "slots", "numbers",
                              "refer", "text-then-missing", "deep-missing", "missing-after",
                              "variant-text", "cycle"}) {
    messages.push_back(bundle.get_message(id));
    ASSERT_NE(messages.back(), nullptr) << id;
  }
  MessagePlanner planner;
  for (int round = 0; round < 4; ++round) {
    for (size_t i = 0; i < messages.size(); ++i) {
      const fluent::Message& message = *messages[(i * (2 * round + 1) + round) % messages.size()];
      auto reused = planner.build(bundle, *message.value, contract);
      auto fresh = build_message_plan(bundle, *message.value, contract);
      const std::string_view id = message.id.name.text();
      ASSERT_EQ(reused.has_value(), fresh.has_value()) << id;
      if (!fresh) continue;
      EXPECT_EQ(plan_text(*reused, values), plan_text(*fresh, values)) << id;
      EXPECT_EQ(reused->literal_bytes(), fresh->literal_bytes()) << id;
      EXPECT_EQ(reused->flat(), fresh->flat()) << id;
      EXPECT_EQ(reused->pieces().size(), fresh->pieces().size()) << id;
      EXPECT_EQ(reused->constant_text() != nullptr, fresh->constant_text() != nullptr) << id;
    }
  }
  for (std::string_view id : {"text-then-missing", "deep-missing", "cycle"})
    EXPECT_FALSE(planner.build(bundle, *bundle.get_message(id)->value, contract).has_value()) << id;
  auto variant = planner.build(bundle, *bundle.get_message("variant-text")->value, contract);
  ASSERT_TRUE(variant.has_value());
  EXPECT_EQ(plan_text(*variant, values), "A Dravo tail end");
}

// A flat plan's pieces view texts that the plan holds, short ones inside
// the plan itself: moved about, it shows and writes the same pieces.
TEST(MessagePlanTest, MovedPlansKeepTheirPieces) {
  const RuntimeBundle bundle = bundle_of(
      "short = A { DRAVO_TEXT($name) } B\n"
      "long = A long text before { DRAVO_TEXT($name) } and a long text after\n"
      "bare = { DRAVO_TEXT($name) }\n"
      "one = Only a text\n"
      "one-long = Only a text, long enough to need a block of its own\n"
      "empty = { \"\" }\n");
  const StringMap contract = {{"name", "str"}};
  const StringMap values = {{"name", "Ann"}};
  for (std::string_view id : {"short", "long", "bare", "one", "one-long", "empty"}) {
    const fluent::Pattern& pattern = *bundle.get_message(id)->value;
    auto built = build_message_plan(bundle, pattern, contract);
    ASSERT_TRUE(built.has_value() && built->flat()) << id;
    std::vector<std::string> texts;
    for (const PlanPiece& piece : built->pieces()) texts.emplace_back(piece.text);
    const bool constant = built->constant_text() != nullptr;
    std::vector<MessagePlan> plans;
    plans.push_back(std::move(*built));
    for (int i = 0; i < 8; ++i) plans.emplace_back();  // the vector grows: the plan moves
    MessagePlan moved;
    moved = std::move(plans[0]);
    plans.clear();
    ASSERT_EQ(moved.pieces().size(), texts.size()) << id;
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(moved.pieces()[i].text, texts[i]) << id;
    EXPECT_EQ(plan_text(moved, values), bundle_text(bundle, pattern, values)) << id;
    ASSERT_EQ(moved.constant_text() != nullptr, constant) << id;
    if (constant) EXPECT_EQ(*moved.constant_text(), bundle_text(bundle, pattern, values)) << id;
  }
}

// Kept plans lie in blocks of the planner's, which outlive it and go with
// their last plan, in whatever order the plans go (the sanitized build
// sees a block left behind).
TEST(MessagePlanTest, KeptPlansOutliveTheirPlannerAndGoInAnyOrder) {
  const RuntimeBundle bundle = bundle_of(
      "short = A { DRAVO_TEXT($name) } B\n"
      "one-long = Only a text, long enough to need a block of its own\n"
      "choice = { $name ->\n    [Ann] Hi Ann\n   *[other] Hi { DRAVO_TEXT($name) }\n}\n");
  const StringMap contract = {{"name", "str"}};
  const StringMap values = {{"name", "Bob"}};
  const std::array<std::string_view, 3> ids = {"short", "one-long", "choice"};
  std::vector<std::pair<std::string_view, std::shared_ptr<const MessagePlan>>> kept;
  {
    MessagePlanner planner;
    for (size_t i = 0; i < 300; ++i) {
      const std::string_view id = ids[i % ids.size()];
      auto plan = planner.build(bundle, *bundle.get_message(id)->value, contract);
      ASSERT_TRUE(plan.has_value()) << id;
      kept.emplace_back(id, planner.keep(std::move(*plan)));
    }
  }
  std::mt19937 random(11);
  std::shuffle(kept.begin(), kept.end(), random);
  for (const auto& [id, plan] : kept)
    EXPECT_EQ(plan_text(*plan, values), bundle_text(bundle, *bundle.get_message(id)->value, values)) << id;
  while (!kept.empty()) kept.pop_back();
}

// Bundles that share a resource may map its names to different entries:
// one planner, planning the same pattern in each bundle by turns, follows
// each bundle's own.
TEST(MessagePlanTest, OnePlannerFollowsEachBundlesEntries) {
  const RuntimeBundle first = bundle_of("a = A { b } { -t } { b.x }\nb = one\n    .x = X1\n-t = T1\n");
  RuntimeBundle second = RuntimeBundle::like(first);
  second.hold_resources_of(first);
  second.copy_entries_of(first);
  auto replacement = std::make_shared<const fluent::Resource>(
      fluent::parse_resource(std::string("b = two\n    .x = X2\n-t = T2\n")).resource);
  second.hold_resource(replacement);
  ASSERT_TRUE(second.replace_entry(std::get<fluent::Message>(replacement->body[0])));
  ASSERT_TRUE(second.replace_entry(std::get<fluent::Term>(replacement->body[1])));
  const fluent::Pattern& shared = *first.get_message("a")->value;
  ASSERT_EQ(&*second.get_message("a")->value, &shared);
  MessagePlanner planner;
  for (int round = 0; round < 2; ++round) {
    auto in_first = planner.build(first, shared, {});
    auto in_second = planner.build(second, shared, {});
    ASSERT_TRUE(in_first.has_value() && in_second.has_value());
    EXPECT_EQ(plan_text(*in_first, {}), "A one T1 X1");
    EXPECT_EQ(plan_text(*in_second, {}), "A two T2 X2");
  }
}

// One planner meets far more references than it remembers where they
// lead (8192 of them): chains of messages, planned in a shuffled order,
// each as the bundle writes it.
TEST(MessagePlanTest, ManyReferencesPlanAsTheBundleWrites) {
  constexpr int kMessages = 10000;
  std::string text;
  for (int i = 0; i < kMessages; ++i) {
    text += "m" + std::to_string(i) + " = M" + std::to_string(i);
    if (i % 7) text += " { m" + std::to_string(i - 1) + " }";
    if (i % 5 == 0) text += " { -t }";
    text += "\n";
  }
  const RuntimeBundle bundle = bundle_of(text + "-t = T\n");
  std::vector<int> order(kMessages);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(66));
  MessagePlanner planner;
  for (int i : order) {
    const fluent::Pattern& pattern = *bundle.get_message("m" + std::to_string(i))->value;
    auto plan = planner.build(bundle, pattern, {});
    ASSERT_TRUE(plan.has_value()) << i;
    EXPECT_EQ(plan_text(*plan, {}), bundle_text(bundle, pattern, {})) << i;
  }
}

// The builder follows 64 levels of nesting, visits 4,096 patterns and
// expressions and writes 100 placeables; a reference whose walk must pass
// the first two bounds is refused at once, which must refuse exactly the
// plans that the walk refuses.
TEST(MessagePlanTest, RefusesAtTheBoundsExactly) {
  // Chains: the walk of c<k> reaches pattern c0 at level 2k + 1, that of
  // e<k> the literal that e0 shows at level 2k + 2, and that of g<k> the
  // selector and the variant that g0 selects at level 2k + 4.
  std::string chain = "c0 = x\ne0 = x { \"e\" }\ng0 = { { $x ->\n   *[a] v\n} }\n";
  for (const char* name : {"c", "e", "g"}) {
    for (int i = 1; i <= 40; ++i) {
      chain += name + std::to_string(i) + " = x { " + name + std::to_string(i - 1) + " }\n";
    }
  }
  // Doubling: d<i> writes 2^(i + 1) - 2 placeables.
  std::string doubling = "d0 = x\n";
  for (int i = 1; i <= 6; ++i)
    doubling += "d" + std::to_string(i) + " = { d" + std::to_string(i - 1) + " }{ d" +
                std::to_string(i - 1) + " }\n";
  // A select of 4,090 variants: its pattern is 4,093 nodes, and a reference
  // to it one more.
  std::string wide = "wide = { $x ->\n";
  for (int i = 1; i < 4090; ++i) wide += "    [k" + std::to_string(i) + "] v\n";
  wide += "   *[other] w\n}\n";
  // cut-root reaches more than 4,096 patterns: the search for its reach
  // ends while cut-p, whose walk is 3,903 nodes, is still open.
  std::string cut = "cut-root = { cut-p }{ cut-q }\n";
  for (const auto& [name, count] : {std::pair{"p", 1300}, std::pair{"q", 2800}}) {
    cut += std::string("cut-") + name + " = { $x ->\n";
    for (int i = 0; i < count; ++i) {
      const std::string id = std::string(name) + std::to_string(i);
      cut += (i + 1 == count ? "   *[" : "    [") + id + "] { " + id + " }\n";
    }
    cut += "}\n";
    for (int i = 0; i < count; ++i) cut += std::string(name) + std::to_string(i) + " = v\n";
  }
  const RuntimeBundle bundle = bundle_of(
      chain + doubling + wide + cut +
      "nodes-4095 = y { wide }\n"
      "literal-4096 = y { wide }{ \"a\" }\n"
      "argument-4096 = y { wide }{ $x }\n"
      "call-4096 = y { wide }{ DRAVO_TEXT($x) }\n"
      "nodes-4097 = y { wide }{ \"a\" }{ $x }\n"
      "select-deep = { $x ->\n   *[a] { c29 }\n}\n"
      "select-too-deep = { $x ->\n   *[a] { c30 }\n}\n"
      "loop-a = A { loop-b }\nloop-b = B { loop-a }\nenters-loop = { loop-a }\n"
      "to-missing = M { missing-inside }\nmissing-inside = { nothing }\n"
      "to-number = N { number-inside }\nnumber-inside = { 5 }\n");
  const StringMap contract = {{"x", "str"}};
  struct Case {
    std::string_view id;
    bool planned;
  };
  const Case cases[] = {
      {"c31", true},          {"c32", false},         {"c40", false},
      {"e31", true},          {"e32", false},         {"g30", true},
      {"g31", false},         {"d5", true},           {"d6", false},
      {"wide", true},         {"nodes-4095", true},   {"literal-4096", true},
      {"argument-4096", true}, {"call-4096", true},   {"nodes-4097", false},
      {"select-deep", true},
      {"select-too-deep", false}, {"loop-a", false},  {"enters-loop", false},
      {"to-missing", false},  {"to-number", false},   {"cut-root", false},
      {"cut-p", true},
  };
  // Fresh planners, then one planner in two orders: what a planner found
  // for the patterns an earlier plan reached must not change a later one.
  const StringMap values = {{"x", "a"}};
  for (const Case& c : cases) {
    const fluent::Pattern& pattern = *bundle.get_message(c.id)->value;
    auto plan = build_message_plan(bundle, pattern, contract);
    EXPECT_EQ(plan.has_value(), c.planned) << c.id;
    if (plan) {
      EXPECT_EQ(plan_text(*plan, values), bundle_text(bundle, pattern, values)) << c.id;
    }
  }
  for (bool reversed : {false, true}) {
    MessagePlanner planner;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[reversed ? std::size(cases) - 1 - i : i];
      const fluent::Pattern& pattern = *bundle.get_message(c.id)->value;
      EXPECT_EQ(planner.build(bundle, pattern, contract).has_value(), c.planned)
          << c.id << (reversed ? " (reversed)" : "");
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
