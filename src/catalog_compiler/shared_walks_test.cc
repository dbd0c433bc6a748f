// A locale linked without records walks each output's references taking
// the summaries of definitions linked before, where a recorded locale walks
// everything every output reaches. Over seeded random dense reference
// graphs, linking every locale the one way gives exactly what linking every
// locale the other way gives: the same result, or the same first error at
// the same place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "catalog_compiler/catalog_compiler.h"
#include "catalog_compiler/test_support.h"

namespace dravo::i18n {
namespace {

using testing_support::Dice;
using testing_support::json_text;

// What one dense graph is made of.
struct Shape {
  int count = 0;
  int window = 1;
  enum Order { kIncreasing, kDecreasing, kScattered } order = kIncreasing;
  bool terms = false, variables = false, slots = false, attributes = false;
  enum Fault { kNone, kUnknown, kCycle, kAddedVariable, kMissingTerm, kSlotLeftOut } fault = kNone;
};

Shape random_shape(Dice& dice) {
  Shape shape;
  const int kind = dice.below(20);
  if (kind < 8) {  // short windows over many messages
    shape.count = 100 + dice.below(200);
    shape.window = 1 + dice.below(6);
  } else if (kind < 13) {  // wide windows: every output reaches most messages before it
    shape.count = 40 + dice.below(80);
    shape.window = 10 + dice.below(30);
  } else if (kind < 16) {  // walks that reach about the depth limit
    shape.count = 480 + dice.below(60);
    shape.window = 2;
  } else {  // chains that reach it or stay just below it
    shape.count = 200 + dice.below(70);
    shape.window = 1 + dice.below(3);
  }
  shape.order = static_cast<Shape::Order>(dice.below(3));
  shape.terms = dice.chance(0.5);
  shape.variables = dice.chance(0.4);
  // With records, checking Slots walks everything each output reaches:
  // kept to the smaller graphs.
  shape.slots = shape.count <= 150 && dice.chance(0.3);
  shape.attributes = dice.chance(0.4);
  if (dice.chance(0.35)) shape.fault = static_cast<Shape::Fault>(1 + dice.below(5));
  return shape;
}

// The references of message i: up to `window` messages before it.
std::vector<int> references_of(Dice& dice, const Shape& shape, int i) {
  std::vector<int> targets;
  for (int j = std::max(0, i - shape.window); j < i; ++j) targets.push_back(j);
  if (shape.order == Shape::kDecreasing) std::reverse(targets.begin(), targets.end());
  if (shape.order == Shape::kScattered) {
    std::shuffle(targets.begin(), targets.end(), dice.rng());
    targets.resize(targets.size() - targets.size() / 3);
  }
  return targets;
}

// Message i of a catalog: words, a variable and a Slot every so often (the
// source declares them), references, a term, and now and then an attribute
// referencing the message before.
std::string message(Dice& dice, const Shape& shape, int i, const std::vector<int>& targets,
                    std::string_view word, bool source) {
  std::string text;
  const bool variable = shape.variables && i % 37 == 5;
  const bool slot = shape.slots && i % 53 == 7;
  if (source && variable) text += "# @param {str} $v\n";
  if (source && slot) text += "# @param {Slot} $s\n";
  text += "m" + std::to_string(i) + " = " + std::string(word) + " " + std::to_string(i);
  if (variable) text += " { $v }";
  if (slot && !(shape.fault == Shape::kSlotLeftOut && !source && i % 2 == 1)) text += " { $s }";
  for (int target : targets) text += " { m" + std::to_string(target) + " }";
  if (shape.terms && i % 3 == 0) text += " { -t" + std::to_string(i % 2) + " }";
  text += "\n";
  if (shape.attributes && i % 4 == 1 && i > 0)
    text += "    .title = " + std::string(word) + " { m" + std::to_string(i - 1) + " }\n";
  (void)dice;
  return text;
}

// A source locale and two translations falling back to it (one through the
// other), the first translating all or most messages, mostly with the same
// references, the second fewer; smaller graphs have up to two more.
std::string dense_request(uint64_t seed) {
  Dice dice(seed);
  const Shape shape = random_shape(dice);
  std::vector<std::vector<int>> targets(shape.count);
  for (int i = 0; i < shape.count; ++i) targets[i] = references_of(dice, shape, i);
  std::string source, de, fr;
  if (shape.terms) {
    source += "-t0 = Brand\n-t1 = { -t0 } of { m2 }\n";
    de += "-t0 = Marke\n";
    if (shape.fault != Shape::kMissingTerm) de += "-t1 = { -t0 } von { m2 }\n";
    fr += "-t0 = Marque\n-t1 = { -t0 } de { m1 }\n";
  }
  // A translation that leaves out a message reached by most outputs sends
  // them all to the source: most graphs translate every message.
  const double coverage = dice.chance(0.6) ? 1.0 : 0.97;
  for (int i = 0; i < shape.count; ++i) {
    source += message(dice, shape, i, targets[i], "Source", true);
    if (dice.chance(coverage)) {
      std::vector<int> other = targets[i];
      if (dice.chance(0.1) && i > 1) other.push_back(dice.below(i));
      de += message(dice, shape, i, other, "Quelle", false);
    }
    if (dice.chance(0.6)) fr += message(dice, shape, i, targets[i], "Source fr", false);
  }
  const int at = shape.count / 2;
  const std::string planted = "m" + std::to_string(at) + " = Quelle";
  if (size_t place = de.find(planted); place != std::string::npos && shape.fault != Shape::kNone) {
    place += planted.size();
    if (shape.fault == Shape::kUnknown) de.insert(place, " { nowhere }");
    if (shape.fault == Shape::kCycle) de.insert(place, " { m" + std::to_string(shape.count - 1) + " }");
    if (shape.fault == Shape::kAddedVariable) de.insert(place, " { $late }");
  }
  // Smaller graphs get more translations, falling back to one another, so
  // that definitions are selected in more locales than a node keeps.
  const int more = shape.count <= 150 ? dice.below(3) : 0;
  std::vector<std::string> extra(more);
  for (int k = 0; k < more; ++k)
    for (int i = 0; i < shape.count; ++i)
      if (dice.chance(0.95))
        extra[k] += message(dice, shape, i, targets[i], "Extra " + std::to_string(k), false);
  auto catalog = [](std::string_view locale, const std::string& text) {
    return std::string(R"({"path":"app/)") + std::string(locale) +
           R"(.ftl","package":"app","layer":"base","precedence":0,"locale":")" +
           std::string(locale) + R"(","source":)" + json_text(text) + "}";
  };
  static const char* const kExtra[] = {"it", "es"};
  std::string active = R"("de","en","fr")", fallbacks = R"("de":["en"],"fr":["de"])";
  std::string catalogs = catalog("en", source) + "," + catalog("de", de) + "," + catalog("fr", fr);
  for (int k = 0; k < more; ++k) {
    active += std::string(",\"") + kExtra[k] + "\"";
    fallbacks += std::string(",\"") + kExtra[k] + "\":[\"" + (k ? "it" : "fr") + "\"]";
    catalogs += "," + catalog(kExtra[k], extra[k]);
  }
  return R"({"schema_version":1,"active_locales":[)" + active +
         R"(],"packages":[{"name":"app","source_locale":"en"}],"fallbacks":{)" + fallbacks +
         R"(},"catalogs":[)" + catalogs + R"(],"formats":{"number":{}}})";
}

std::string shown(const I18nError& error) {
  std::string text = std::string(error.code) + ": " + error.message;
  if (error.path) text += " at " + *error.path;
  if (error.start) text += " " + std::to_string(*error.start) + "-" + std::to_string(*error.end);
  if (error.line) text += " line " + std::to_string(*error.line) + ":" + std::to_string(*error.column);
  if (error.message_id) text += " in " + *error.message_id;
  return text;
}

// The result's revision digests every artifact, manifest and source-map
// entry; an error is shown whole.
std::string outcome(std::string_view request_json, bool records) {
  auto request = read_compile_request(request_json);
  if (!request) return "unreadable request";
  CompilerState state;
  LinkMemo memo;
  constexpr size_t kAll = std::numeric_limits<size_t>::max();
  // Without a memo nothing is recorded; with one and no limit, everything.
  auto result = records ? compile_catalog_graph(state, std::move(*request), nullptr, &memo,
                                                nullptr, RevisionStep::kDigest,
                                                LinkSettings{kAll, kAll})
                        : compile_catalog_graph(state, std::move(*request));
  if (!result) return "error " + shown(result.error());
  return "result " + result->revision;
}

class SharedWalksTest : public ::testing::TestWithParam<int> {};

TEST_P(SharedWalksTest, LinkingWithoutRecordsGivesWhatWalkingEverythingGives) {
  constexpr uint64_t kSeeds = 16;
  const uint64_t block = static_cast<uint64_t>(GetParam());
  uint64_t results = 0, errors = 0;
  for (uint64_t seed = block * kSeeds; seed < (block + 1) * kSeeds; ++seed) {
    const std::string request = dense_request(seed);
    const std::string shared = outcome(request, false);
    EXPECT_EQ(shared, outcome(request, true)) << "seed " << seed;
    (shared.starts_with("result") ? results : errors) += 1;
  }
  // The family is worth running: most graphs compile, and the planted
  // faults and the depth limit fail some.
  EXPECT_GE(results, kSeeds / 3);
  EXPECT_GE(errors, 1);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SharedWalksTest, ::testing::Range(0, 4));

}  // namespace
}  // namespace dravo::i18n
