#include "catalog_compiler/param_interfaces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalog_compiler/source_analysis.h"

namespace dravo::i18n {
namespace {

// A random placeable: variables, message and term references (with and
// without attributes and arguments), function calls, selects and nested
// placeables, with names drawn from a few so that they repeat.
std::string random_placeable(std::mt19937& random, int depth) {
  auto name = [&](char head) { return std::string(1, head) + std::to_string(random() % 3); };
  auto inline_expression = [&]() -> std::string {
    switch (random() % 6) {
      case 0:
        return "$" + name('v');
      case 1:
        return name('m');
      case 2:
        return name('m') + "." + name('a');
      case 3:
        return "-" + name('t') + (random() % 2 ? "(k: $" + name('v') + ")" : "");
      case 4:
        return "NUMBER($" + name('v') + ", style: \"percent\")";
      default:
        return depth > 0 ? random_placeable(random, depth - 1) : "\"lit\"";
    }
  };
  if (depth > 0 && random() % 4 == 0) {
    std::string select = "{ $" + name('v') + " ->\n";
    select += "    [one] one " + random_placeable(random, depth - 1) + "\n";
    select += "   *[other] " + inline_expression() + " " + random_placeable(random, depth - 1) + "\n";
    return select + "}";
  }
  return "{ " + inline_expression() + " }";
}

// read_pattern reads in one walk what pattern_variable_names,
// collect_message_references and collect_term_references read in three,
// into lists reused from one read to the next.
TEST(ReadPatternTest, ReadsWhatTheSeparateWalksRead) {
  std::mt19937 random(65);
  PatternReads reads;  // reused: a read must not keep what the one before found
  for (int round = 0; round < 300; ++round) {
    std::string source = "m = x";
    const int placeables = static_cast<int>(random() % 5);
    for (int i = 0; i < placeables; ++i) source += " " + random_placeable(random, 2);
    source += "\n";
    CatalogRecord record;
    record.path = "a.ftl";
    record.source = source;
    auto parsed = parse_authored_catalog(record);
    ASSERT_TRUE(parsed.has_value()) << source << parsed.error().message;
    const fluent::Pattern& pattern = *parsed->messages.at("m").value;
    read_pattern(pattern, reads);
    SCOPED_TRACE(source);
    std::vector<std::string> variables(reads.variables.begin(), reads.variables.end());
    EXPECT_EQ(variables, pattern_variable_names(pattern));
    std::vector<OutputKey> messages;
    for (const auto& [id, attribute] : reads.messages)
      messages.push_back({std::string(id), attribute ? std::optional(std::string(*attribute))
                                                     : std::nullopt});
    EXPECT_EQ(messages, collect_message_references(pattern));
    std::vector<std::string> terms(reads.terms.begin(), reads.terms.end());
    EXPECT_EQ(terms, collect_term_references(pattern));
  }
}

}  // namespace
}  // namespace dravo::i18n
