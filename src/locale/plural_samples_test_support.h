// Inputs for tests that sweep every locale of the data: its locales, values
// of each plural category, and the plural patterns of its resource tables.
#ifndef DRAVO_LOCALE_PLURAL_SAMPLES_TEST_SUPPORT_H_
#define DRAVO_LOCALE_PLURAL_SAMPLES_TEST_SUPPORT_H_

#include <unicode/locid.h>
#include <unicode/resbund.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locale/locale_id.h"
#include "locale/plural_rules.h"

namespace dravo::i18n {

// The BCP 47 tags of every locale that the compiled data lists.
inline std::vector<std::string> available_locale_tags() {
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = locales[i].toLanguageTag<std::string>(status);
    if (U_SUCCESS(status)) out.push_back(std::move(tag));
  }
  return out;
}

// A value of the locale's cardinal plural category `category` among a
// fixed list of candidates, or nothing.
inline std::optional<std::string> plural_sample(const std::string& locale,
                                                std::string_view category) {
  static const char* const kCandidates[] = {
      "0",   "1",   "2",   "3",   "4",   "5",       "6",   "7",   "8",   "10",  "11",
      "12",  "15",  "20",  "21",  "22",  "100",     "101", "102", "103", "111", "1000000",
      "0.5", "1.5", "2.5", "0.1", "1.1", "2.1",     "0.0", "1.0", "3.5", "11.5", "1.25"};
  const auto id = parse_locale_id(locale);
  if (!id) return std::nullopt;
  const auto rules = load_plural_rules(*id, PluralKind::kCardinal);
  if (!rules) return std::nullopt;
  for (const std::string candidate : kCandidates) {
    if (rules->select(candidate) == category) return candidate;
  }
  return std::nullopt;
}

inline bool is_plural_keyword(std::string_view key) {
  return key == "zero" || key == "one" || key == "two" || key == "few" || key == "many" ||
         key == "other";
}

// Calls `visit(path, keyword, pattern)` for every plural pattern at
// `path` (table keys, the last one naming the plural table) in the
// locale's own data of `tree` (nullptr: the main tree; "unit": the unit
// tree), "*" in the path standing for every key of that table. Data that
// the locale inherits is not visited: its own locale visits it.
inline void for_each_plural_pattern(
    const char* tree, const std::string& locale, const std::vector<std::string>& path,
    const std::function<void(const std::vector<std::string>&, const std::string&,
                             const std::string&)>& visit) {
  UErrorCode status = U_ZERO_ERROR;
  const std::string package = tree ? std::string(U_ICUDATA_NAME) + "-" + tree : std::string();
  const icu::Locale icu_locale = icu::Locale::forLanguageTag(locale, status);
  icu::ResourceBundle root(tree ? package.c_str() : nullptr, icu_locale, status);
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) return;
  std::vector<std::string> keys;
  std::function<void(icu::ResourceBundle&, size_t)> walk = [&](icu::ResourceBundle& table,
                                                              size_t depth) {
    if (depth == path.size()) {
      UErrorCode child_status = U_ZERO_ERROR;
      table.resetIterator();
      while (table.hasNext()) {
        icu::ResourceBundle entry = table.getNext(child_status);
        if (U_FAILURE(child_status) || entry.getType() != URES_STRING) continue;
        std::string pattern;
        entry.getString(child_status).toUTF8String(pattern);
        if (U_SUCCESS(child_status) && is_plural_keyword(entry.getKey())) {
          visit(keys, entry.getKey(), pattern);
        }
      }
      return;
    }
    UErrorCode child_status = U_ZERO_ERROR;
    if (path[depth] != "*") {
      icu::ResourceBundle next = table.get(path[depth].c_str(), child_status);
      if (U_FAILURE(child_status) || next.getType() != URES_TABLE) return;
      keys.push_back(path[depth]);
      walk(next, depth + 1);
      keys.pop_back();
      return;
    }
    table.resetIterator();
    while (table.hasNext()) {
      icu::ResourceBundle next = table.getNext(child_status);
      if (U_FAILURE(child_status)) return;
      if (next.getType() != URES_TABLE) continue;
      keys.push_back(next.getKey());
      walk(next, depth + 1);
      keys.pop_back();
    }
  };
  walk(root, 0);
}

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PLURAL_SAMPLES_TEST_SUPPORT_H_
