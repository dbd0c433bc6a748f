// Which way a locale is linked, with records or without, depends on how much
// its outputs reach on average, never on how many outputs it has: a catalog
// that grows without changing its shape keeps its way at every size, so its
// compile time shows no step as it grows.
#include <gtest/gtest.h>

#include <string>

#include "catalog_compiler/catalog_compiler.h"
#include "common/json_writer.h"

namespace dravo::i18n {
namespace {

// `count` messages in chains of `length`, each message referencing the one
// before it in its chain, in English and German: an output's walk enters
// its chain down from it, `length` on average.
std::string chains_request(int count, int length) {
  std::string en, de;
  for (int i = 0; i < count; ++i) {
    const std::string below = i % length ? " { m" + std::to_string(i - 1) + " }" : "";
    en += "m" + std::to_string(i) + " = M" + std::to_string(i) + below + "\n";
    de += "m" + std::to_string(i) + " = D" + std::to_string(i) + below + "\n";
  }
  json::Writer w;
  w.begin_object();
  w.uint_field("schema_version", 1);
  w.key("active_locales");
  w.raw(R"(["de","en"])");
  w.key("packages");
  w.raw(R"([{"name":"app","source_locale":"en"}])");
  w.key("catalogs");
  w.begin_array();
  for (auto [locale, source] : {std::pair{"en", &en}, {"de", &de}}) {
    w.begin_object();
    w.string_field("path", std::string("app/") + locale + ".ftl");
    w.string_field("package", "app");
    w.string_field("layer", "base");
    w.uint_field("precedence", 0);
    w.string_field("locale", locale);
    w.string_field("source", *source);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  auto text = std::move(w).finish();
  EXPECT_TRUE(text.has_value());
  return text.has_value() ? *text : std::string();
}

// Whether a compiler that keeps records kept the locale's.
bool recorded(const std::string& request_json, std::string_view locale) {
  auto request = read_compile_request(request_json);
  EXPECT_TRUE(request.has_value());
  CompilerState state;
  LinkMemo memo;
  auto result = compile_catalog_graph(state, std::move(*request), nullptr, &memo);
  EXPECT_TRUE(result.has_value());
  return memo.locales.contains(locale);
}

TEST(RecordsPayTest, ALocaleKeepsItsWayOfLinkingAtEverySize) {
  for (int length : {1, 2, 3, 6, 12}) {
    const bool at_first = recorded(chains_request(6, length), "de");
    for (int count : {7, 40, 250, 600}) {
      const std::string request = chains_request(count, length);
      EXPECT_EQ(recorded(request, "de"), at_first) << length << " " << count;
      EXPECT_EQ(recorded(request, "en"), at_first) << length << " " << count;
    }
  }
  // Catalogs whose outputs reach one or two keep records; longer chains,
  // whose records would cost more than linking without them, do not.
  EXPECT_TRUE(recorded(chains_request(100, 1), "de"));
  EXPECT_TRUE(recorded(chains_request(100, 2), "de"));
  EXPECT_FALSE(recorded(chains_request(100, 3), "de"));
}

}  // namespace
}  // namespace dravo::i18n
