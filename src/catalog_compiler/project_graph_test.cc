#include "catalog_compiler/project_graph.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dravo::i18n {
namespace {

CatalogInput catalog_input(std::string path, std::string package, std::string locale,
                           std::string layer, int32_t precedence, std::string source) {
  CatalogRecord record;
  record.path = std::move(path);
  record.package = std::move(package);
  record.locale = std::move(locale);
  record.layer = std::move(layer);
  record.precedence = precedence;
  record.source = std::move(source);
  auto parsed = parse_authored_catalog(record);
  EXPECT_TRUE(parsed.has_value()) << record.path;
  return {record, std::make_shared<const ParsedCatalog>(std::move(*parsed))};
}

// Catalogs of one locale, layer and precedence may not define a message
// twice; the failure names the first second definition met, going through
// the catalogs in order and each one's messages by id, and the earlier one.
TEST(ProjectGraphTest, DuplicateLayerOutputsAreFoundWhereLayersAreShared) {
  struct Case {
    std::vector<CatalogInput> catalogs;
    std::optional<std::string> twice;  // "path id earlier-path", or none
  };
  const std::vector<PackageSpec> packages = {{"app", "en", {}}};
  Case cases[] = {
      {{catalog_input("a.ftl", "app", "en", "base", 0, "x = A\ny = A\n"),
        catalog_input("b.ftl", "app", "en", "base", 1, "x = B\n")},
       std::nullopt},
      {{catalog_input("a.ftl", "app", "en", "base", 0, "x = A\n"),
        catalog_input("b.ftl", "app", "en", "extra", 0, "x = B\n")},
       std::nullopt},
      {{catalog_input("a.ftl", "app", "en", "base", 0, "x = A\n"),
        catalog_input("b.ftl", "app", "de", "base", 0, "x = B\n")},
       std::nullopt},
      {{catalog_input("a.ftl", "app", "en", "base", 0, "x = A\ny = A\n"),
        catalog_input("b.ftl", "app", "en", "extra", 0, "y = B\n"),
        catalog_input("c.ftl", "app", "en", "base", 0, "z = C\ny = C\nx = C\n")},
       "c.ftl x a.ftl"},
      {{catalog_input("a.ftl", "app", "en", "base", 0, "w = A\n"),
        catalog_input("b.ftl", "app", "en", "extra", 0, "w = B\nv = B\n"),
        catalog_input("c.ftl", "app", "en", "base", 0, "u = C\n"),
        catalog_input("d.ftl", "app", "en", "extra", 0, "w = D\nv = D\n")},
       "d.ftl v b.ftl"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    auto graph = validate_project_graph(packages, {}, cases[i].catalogs);
    if (!cases[i].twice) {
      EXPECT_TRUE(graph.has_value()) << graph.error().message;
      continue;
    }
    ASSERT_FALSE(graph.has_value());
    const I18nError& error = graph.error();
    EXPECT_EQ(error.code, "I18N_DUPLICATE_LAYER_OUTPUT");
    ASSERT_TRUE(error.path && error.message_id && error.related.size() == 1);
    EXPECT_EQ(*error.path + " " + *error.message_id + " " + error.related[0].path,
              *cases[i].twice);
  }
}

// A package without exports owns every message of its source catalogs that
// no package before it owns; the public outputs are those of the owners'
// source catalogs, ascending, each once however many catalogs define it.
TEST(ProjectGraphTest, OwnersAndPublicOutputsOfSeveralSourceCatalogs) {
  const std::vector<PackageSpec> packages = {{"app", "en", {}}, {"lib", "en", {}}};
  auto graph = validate_project_graph(
      packages, {},
      {catalog_input("a.ftl", "app", "en", "base", 0, "y = Y\n    .t = T\nx = X\n"),
       catalog_input("a2.ftl", "app", "en", "extra", 0, "z = Z\ny = Y\n    .s = S\n"),
       catalog_input("de.ftl", "app", "de", "base", 0, "q = Q\n"),
       catalog_input("l.ftl", "lib", "en", "base", 0, "w = W\nz = Z\n")});
  ASSERT_TRUE(graph.has_value()) << graph.error().message;
  const std::map<std::string, std::string, std::less<>> owners = {
      {"w", "lib"}, {"x", "app"}, {"y", "app"}, {"z", "app"}};
  EXPECT_EQ(decltype(owners)(graph->owners.begin(), graph->owners.end()), owners);
  std::vector<std::string> outputs;
  for (const OutputKey& key : collect_public_outputs(*graph))
    outputs.push_back(display_output_key(key));
  EXPECT_EQ(outputs, (std::vector<std::string>{"w", "x", "y", "y.s", "y.t", "z"}));
}

}  // namespace
}  // namespace dravo::i18n
