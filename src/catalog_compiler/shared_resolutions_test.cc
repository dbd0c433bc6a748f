// Locales whose fallback chains read alike share the resolutions of their
// outputs within one compile. Over seeded random runs of chained locales
// (locales without catalogs between those with partial translations, one or
// two fallbacks each, chains ending on the source locale or short of it):
//
// - every locale's manifest is the one it gets when it is the only locale
//   requested, whether its locale is linked with records or without; and a
//   compile that fails fails as the first locale that fails alone;
// - a kept compiler, over edits that change which locales read alike
//   (catalogs added and removed, fallbacks changed) and edits within them,
//   gives what a new compiler gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "catalog_compiler/catalog_compiler.h"
#include "catalog_compiler/test_support.h"

namespace dravo::i18n {
namespace {

using testing_support::compiled_without_stats;
using testing_support::Dice;
using testing_support::json_text;

std::string tag(int i) { return "en-x-l" + std::to_string(i); }

// A project: English messages referencing earlier ones, some with an
// attribute or the term -brand, and locales en-x-l0... falling back along
// the run, some of them translating part of the messages.
struct Project {
  struct Message {
    std::vector<int> references;
    bool attribute = false, term = false;
  };
  std::vector<Message> messages;
  int locales = 0;
  std::vector<std::vector<int>> fallbacks;  // by locale; -1 for English
  // By locale: the messages translated, or none for a locale without a
  // catalog; whether the catalog defines -brand; a planted added variable.
  std::vector<std::optional<std::vector<bool>>> translated;
  std::vector<bool> brand;
  int planted_locale = -1, planted_message = -1;

  std::string message_text(int i, const std::string& word, bool planted) const {
    const Message& m = messages[i];
    std::string text = "m" + std::to_string(i) + " = " + word + " " + std::to_string(i);
    for (int reference : m.references) text += " { m" + std::to_string(reference) + " }";
    if (m.term) text += " { -brand }";
    if (planted) text += " { $late }";
    text += "\n";
    if (m.attribute) text += "    .title = " + word + " title { m" + std::to_string(i) + " }\n";
    return text;
  }

  std::string catalog_text(int locale) const {
    std::string text = locale < 0 || brand[locale] ? "-brand = Brand\n" : "";
    for (size_t i = 0; i < messages.size(); ++i) {
      if (locale >= 0 && !(*translated[locale])[i]) continue;
      const std::string word = locale < 0 ? "Text" : "L" + std::to_string(locale);
      text += message_text(static_cast<int>(i), word,
                           locale == planted_locale && static_cast<int>(i) == planted_message);
    }
    return text;
  }

  // The request of every locale, or of `alone` only. A request declares
  // the locales its fallbacks name by requesting them or by catalogs: alone,
  // the others without a catalog get an empty one, which selects nothing
  // and so changes no resolution.
  std::string request(const std::string& alone = "") const {
    auto catalog = [](const std::string& locale, const std::string& text) {
      return R"({"path":"app/)" + locale + R"(.ftl","package":"app","layer":"base",)" +
             R"("precedence":0,"locale":")" + locale + R"(","source":)" + json_text(text) + "}";
    };
    std::string catalogs = catalog("en", catalog_text(-1));
    std::string requested = alone.empty() ? "" : "\"" + alone + "\"";
    std::string fallback_map;
    for (int l = 0; l < locales; ++l) {
      if (translated[l]) {
        catalogs += "," + catalog(tag(l), catalog_text(l));
      } else if (!alone.empty() && tag(l) != alone) {
        catalogs += "," + catalog(tag(l), "");
      }
      if (alone.empty()) requested += (requested.empty() ? "\"" : ",\"") + tag(l) + "\"";
      if (fallbacks[l].empty()) continue;
      std::string list;
      for (int to : fallbacks[l])
        list += (list.empty() ? "\"" : ",\"") + (to < 0 ? std::string("en") : tag(to)) + "\"";
      fallback_map += (fallback_map.empty() ? "\"" : ",\"") + tag(l) + "\":[" + list + "]";
    }
    return R"({"schema_version":1,"active_locales":[)" + requested +
           R"(],"packages":[{"name":"app","source_locale":"en"}],"fallbacks":{)" + fallback_map +
           R"(},"catalogs":[)" + catalogs + R"(],"formats":{"number":{}}})";
  }
};

Project random_project(Dice& dice) {
  Project project;
  const int count = 5 + dice.below(30);
  for (int i = 0; i < count; ++i) {
    Project::Message m;
    for (int k = dice.below(3); k > 0 && i > 0; --k) m.references.push_back(dice.below(i));
    m.attribute = dice.chance(0.15);
    m.term = dice.chance(0.15);
    project.messages.push_back(m);
  }
  project.locales = 2 + dice.below(14);
  for (int l = 0; l < project.locales; ++l) {
    std::vector<int> list;
    const bool last = l + 1 == project.locales;
    const int roll = dice.below(10);
    if (roll < 7) {
      list.push_back(last ? -1 : l + 1);
    } else if (roll < 9 && !last) {  // two fallbacks, the second further on or English
      list.push_back(l + 1);
      list.push_back(dice.chance(0.5) ? -1 : l + 1 + dice.below(project.locales - l - 1));
      if (list[1] == list[0]) list.pop_back();
    }  // else none: the chain ends on the locale, and English comes last
    project.fallbacks.push_back(list);
    if (dice.chance(0.35)) {
      std::vector<bool> some(count);
      const double coverage = dice.chance(0.3) ? 1.0 : 0.3 + 0.6 * dice.below(100) / 100.0;
      for (int i = 0; i < count; ++i) some[i] = dice.chance(coverage);
      project.translated.emplace_back(std::move(some));
    } else {
      project.translated.emplace_back(std::nullopt);
    }
    // A translation without the term is incomplete where its messages use it.
    project.brand.push_back(dice.chance(0.8));
  }
  if (dice.chance(0.35)) {
    for (int l = 0; l < project.locales; ++l) {
      if (!project.translated[l]) continue;
      for (int i = 0; i < count; ++i) {
        if (!(*project.translated[l])[i]) continue;
        project.planted_locale = l;
        project.planted_message = i;
        break;
      }
      break;
    }
  }
  return project;
}

std::string shown(const I18nError& error) {
  std::string text = std::string(error.code) + ": " + error.message;
  if (error.path) text += " at " + *error.path;
  if (error.start) text += " " + std::to_string(*error.start) + "-" + std::to_string(*error.end);
  if (error.message_id) text += " in " + *error.message_id;
  return text;
}

enum class Way { kNoMemo, kRecords, kNoRecords };

// The compile of the request linking every locale the given way.
I18nResult<CompileResult> compiled(const std::string& request_json, Way way) {
  auto request = read_compile_request(request_json);
  EXPECT_TRUE(request.has_value());
  CompilerState state;
  LinkMemo memo;
  if (way == Way::kNoMemo) return compile_catalog_graph(state, std::move(*request));
  constexpr size_t kAll = std::numeric_limits<size_t>::max();
  const LinkSettings settings = way == Way::kRecords ? LinkSettings{kAll, kAll} : LinkSettings{0, 0};
  return compile_catalog_graph(state, std::move(*request), nullptr, &memo, nullptr,
                               RevisionStep::kDigest, settings);
}

std::vector<std::pair<std::string, ManifestEntry>> entries(const LocaleManifest& manifest) {
  std::vector<std::pair<std::string, ManifestEntry>> list;
  for (const auto& [output, entry] : manifest) list.emplace_back(output, entry);
  return list;
}

class SharedResolutionsTest : public ::testing::TestWithParam<Way> {};

TEST_P(SharedResolutionsTest, EveryLocaleLinksAsItWouldAlone) {
  uint64_t results = 0, errors = 0;
  for (uint64_t seed = 0; seed < 24; ++seed) {
    Dice dice(seed);
    const Project project = random_project(dice);
    auto all = compiled(project.request(), GetParam());
    std::optional<std::string> first_error;
    // Locales are linked in the byte order of their tags.
    std::vector<std::string> tags;
    for (int l = 0; l < project.locales; ++l) tags.push_back(tag(l));
    std::sort(tags.begin(), tags.end());
    for (const std::string& locale : tags) {
      auto alone = compiled(project.request(locale), GetParam());
      if (!alone) {
        if (!first_error) first_error = shown(alone.error());
        continue;
      }
      if (!all) continue;
      ASSERT_TRUE(all->manifest.contains(locale)) << "seed " << seed << " " << locale;
      EXPECT_EQ(entries(all->manifest.at(locale)), entries(alone->manifest.at(locale)))
          << "seed " << seed << " " << locale;
    }
    if (all) {
      EXPECT_FALSE(first_error) << "seed " << seed << ": " << *first_error;
      ++results;
    } else {
      EXPECT_EQ(shown(all.error()), first_error.value_or("no error alone")) << "seed " << seed;
      ++errors;
    }
  }
  // The family is worth running: most projects compile, the planted
  // variable fails some.
  EXPECT_GE(results, 12u);
  EXPECT_GE(errors, 2u);
}

INSTANTIATE_TEST_SUITE_P(Ways, SharedResolutionsTest,
                         ::testing::Values(Way::kNoMemo, Way::kRecords, Way::kNoRecords));

// One random edit: a translated message changed, left out or added back, a
// catalog added to a locale or taken away, a fallback list changed.
void edit(Dice& dice, Project& project) {
  const int l = dice.below(project.locales);
  const int count = static_cast<int>(project.messages.size());
  switch (dice.below(5)) {
    case 0:  // a message's references change in every locale
      project.messages[dice.below(count)].term ^= true;
      break;
    case 1:
      if (project.translated[l]) {
        std::vector<bool>& some = *project.translated[l];
        const int i = dice.below(count);
        some[i] = !some[i];
      }
      break;
    case 2:
      if (project.translated[l]) {
        project.translated[l].reset();
      } else {
        project.translated[l] = std::vector<bool>(count, true);
      }
      break;
    case 3:
      if (l + 1 < project.locales) {
        project.fallbacks[l] = {l + 1 + dice.below(project.locales - l - 1)};
      } else {
        project.fallbacks[l] = dice.chance(0.5) ? std::vector<int>{-1} : std::vector<int>{};
      }
      break;
    default:
      project.brand[l] = !project.brand[l];
      break;
  }
}

TEST(SharedResolutionsTest, EditsOnOneCompilerGiveWhatANewCompilerGives) {
  for (uint64_t seed = 0; seed < 8; ++seed) {
    Dice dice(1000 + seed);
    Project project = random_project(dice);
    project.planted_locale = -1;
    CatalogCompiler kept;
    for (int step = 0; step < 8; ++step) {
      const std::string request = project.request();
      CatalogCompiler fresh;
      ASSERT_EQ(compiled_without_stats(kept, request), compiled_without_stats(fresh, request))
          << "seed " << seed << " step " << step;
      edit(dice, project);
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
