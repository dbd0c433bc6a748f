// Over seeded random fallback graphs (runs of locales with one fallback,
// locales with several, shared and repeated fallbacks, some locales with
// catalogs), every LocaleChain reads as the whole chain that
// candidate_locales walks: the same locales with catalogs in the same
// order, the same last locale, the same members; whichever order the
// chains are asked for in. Chains have the same resolution class exactly
// when they read alike.
#include "catalog_compiler/locale_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace dravo::i18n {
namespace {

std::string tag(int i) { return "en-x-l" + std::to_string(i); }

// Locale i falls back only to locales after it, so the graph has no cycle.
FallbackMap random_fallbacks(std::mt19937_64& rng, int locales) {
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  FallbackMap fallbacks;
  for (int i = 0; i + 1 < locales; ++i) {
    const int roll = below(10);
    if (roll < 2) continue;  // none
    std::vector<std::string> list;
    if (roll < 8) {
      list.push_back(tag(below(3) == 0 ? i + 1 + below(locales - i - 1) : i + 1));
    } else {
      for (int k = 1 + below(3); k >= 0; --k) list.push_back(tag(i + 1 + below(locales - i - 1)));
    }
    fallbacks.emplace(tag(i), std::move(list));
  }
  return fallbacks;
}

void expect_same_chains(ProjectGraph& graph, std::mt19937_64& rng, int locales) {
  std::vector<LocaleNumber> asked;
  for (int i = 0; i < locales; ++i) asked.push_back(add_locale_number(graph, tag(i)));
  std::shuffle(asked.begin(), asked.end(), rng);
  LocaleChains chains(graph);
  // What each class of chains reads: chains share a class exactly when
  // they read alike.
  std::map<size_t, std::pair<std::vector<LocaleNumber>, LocaleNumber>> class_reads;
  for (LocaleNumber locale : asked) {
    const CandidateLocales whole = candidate_locales(graph, locale);
    const LocaleChain chain = chains.of(locale);
    std::vector<LocaleNumber> stocked;
    for (LocaleNumber candidate : whole.order)
      if (!catalogs_in_locale(graph, candidate).empty()) stocked.push_back(candidate);
    ASSERT_EQ(std::vector<LocaleNumber>(chain.stocked().begin(), chain.stocked().end()), stocked)
        << locale_name(graph, locale);
    ASSERT_EQ(chain.last(), whole.order.back()) << locale_name(graph, locale);
    for (LocaleNumber other = 0; other < graph.locale_names.size(); ++other)
      ASSERT_EQ(chain.contains(other), whole.contains(other))
          << locale_name(graph, locale) << " " << locale_name(graph, other);
    const auto reads = std::pair(stocked, chain.last());
    auto [known, made] = class_reads.try_emplace(chain.resolution_class(), reads);
    ASSERT_EQ(known->second, reads) << locale_name(graph, locale);
    if (!made) continue;
    for (const auto& [other, other_reads] : class_reads) {
      ASSERT_TRUE(other == chain.resolution_class() || other_reads != reads)
          << locale_name(graph, locale);
    }
  }
}

TEST(LocaleChainsTest, ReadAsTheWholeChainOverRandomFallbackGraphs) {
  for (uint64_t seed = 0; seed < 300; ++seed) {
    std::mt19937_64 rng(seed);
    const int locales = 2 + static_cast<int>(rng() % 40);
    auto graph = validate_project_graph({}, random_fallbacks(rng, locales), {});
    ASSERT_TRUE(graph.has_value()) << seed;
    for (int i = 0; i < locales; ++i) add_locale_number(*graph, tag(i));
    graph->catalogs_by_locale.resize(graph->locale_names.size());
    for (auto& catalogs : graph->catalogs_by_locale)
      if (rng() % 3 == 0) catalogs.push_back(0);
    expect_same_chains(*graph, rng, locales);
  }
}

// A thousand locales each falling back to the next, the last one with a
// catalog: walked without recursion, and each chain shares the one behind.
TEST(LocaleChainsTest, LongRunsOfOneFallbackEach) {
  constexpr int kLocales = 1000;
  FallbackMap fallbacks;
  for (int i = 0; i + 1 < kLocales; ++i) fallbacks.emplace(tag(i), std::vector{tag(i + 1)});
  auto graph = validate_project_graph({}, fallbacks, {});
  ASSERT_TRUE(graph.has_value());
  graph->catalogs_by_locale.resize(graph->locale_names.size());
  graph->catalogs_by_locale[find_locale_number(*graph, tag(kLocales - 1))].push_back(0);
  LocaleChains chains(*graph);
  const LocaleChain first = chains.of(find_locale_number(*graph, tag(0)));
  const LocaleChain middle = chains.of(find_locale_number(*graph, tag(kLocales / 2)));
  EXPECT_EQ(first.stocked().data(), middle.stocked().data());
  ASSERT_EQ(first.stocked().size(), 1u);
  EXPECT_EQ(first.last(), find_locale_number(*graph, tag(kLocales - 1)));
  EXPECT_TRUE(first.contains(find_locale_number(*graph, tag(kLocales - 1))));
  EXPECT_FALSE(middle.contains(find_locale_number(*graph, tag(0))));
  std::mt19937_64 rng(7);
  expect_same_chains(*graph, rng, 50);
}

}  // namespace
}  // namespace dravo::i18n
