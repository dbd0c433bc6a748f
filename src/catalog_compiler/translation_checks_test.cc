#include "catalog_compiler/translation_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalog_compiler/catalog_compiler.h"
#include "common/json_writer.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

// The ids are the first 20 hex digits of the digest of the parts joined by
// NULs, after "dravo-" or "dravo-term-": checked against sha256_hex over the
// joined text for parts of every length around the ids' stack room, where
// the input moves to the heap.
TEST(InternalIdsTest, DigestTheJoinedPartsAtEveryLength) {
  std::mt19937 random(62);
  auto text = [&](size_t size) {
    std::string made;
    for (size_t i = 0; i < size; ++i) made.push_back(static_cast<char>('a' + random() % 26));
    return made;
  };
  const size_t sizes[] = {0, 1, 15, 16, 100, 200, 230, 250, 255, 256, 257, 300, 1000};
  for (size_t size : sizes) {
    for (int round = 0; round < 8; ++round) {
      CatalogRecord catalog;
      catalog.package = text(random() % 8);
      catalog.layer = text(random() % 8);
      catalog.path = text(size);
      const std::string locale = text(random() % 6);
      const std::string id = text(1 + random() % (size + 1));
      const std::optional<std::string> attribute =
          round % 2 ? std::optional(text(random() % (size + 1))) : std::nullopt;
      const std::string name = attribute ? id + "." + *attribute : id;
      auto joined = [&](std::string_view head, std::string_view named) {
        std::string input(head);
        for (std::string_view part : {std::string_view(locale), named,
                                      std::string_view(catalog.package),
                                      std::string_view(catalog.layer),
                                      std::string_view(catalog.path)}) {
          input.push_back('\0');
          input += part;
        }
        return sha256_hex(input).substr(0, 20);
      };
      SCOPED_TRACE("size " + std::to_string(size) + " round " + std::to_string(round));
      EXPECT_EQ(internal_message_id(locale, OutputKey{id, attribute}, catalog),
                "dravo-" + joined("v1", name));
      EXPECT_EQ(internal_term_id(locale, name, catalog), "dravo-term-" + joined("v1-term", name));
    }
  }
}

// A request of an English source and a German translation that falls back
// to it.
std::string translated_request(std::string_view german) {
  const std::string_view english = "m = M { -t }\n-t = T { -u }\n-u = U\nn = N { -u } { m }\n";
  std::string request =
      R"({"schema_version":1,"active_locales":["en","de"],"fallbacks":{"de":["en"]},)"
      R"("packages":[{"name":"app","source_locale":"en"}],"catalogs":[)";
  for (auto [locale, source] : {std::pair(std::string_view("en"), english),
                                std::pair(std::string_view("de"), german)}) {
    if (locale == "de") request += ",";
    request += R"({"path":"app/)" + std::string(locale) +
               R"(.ftl","package":"app","layer":"base","precedence":0,"locale":")" +
               std::string(locale) + R"(","source":)";
    json::write_json_string(request, source);
    request += "}";
  }
  return request + "]}";
}

// The walk of a translation marks the terms it enters and leaves: a term
// reached again once left is not walked again, and one reached again on
// the path closes a cycle, through terms alone or through a message.
TEST(TranslationWalkTest, TermsReachedAgainAndTermCycles) {
  struct Case {
    std::string_view german;
    std::string_view error;  // empty: compiles
  };
  const Case cases[] = {
      {"m = M { -t } { -t }\n-t = T { -u } { -u }\n-u = U\nn = N { -u } { m } { -u }\n", ""},
      {"m = M { -t }\n-t = T { -u }\n-u = U { -t }\nn = N { -u } { m }\n",
       "message/term reference cycle reaches \"-t\""},
      {"m = M { -t }\n-t = T { -t }\n-u = U\nn = N { m }\n",
       "message/term reference cycle reaches \"-t\""},
      {"m = M { -t }\n-t = T { n }\n-u = U\nn = N { -u }\n", ""},
      {"m = M { -t }\n-t = T { n }\n-u = U\nn = N { m }\n", "public reference cycle reaches \"m\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.german));
    CatalogCompiler compiler;
    auto compiled = compiler.compile(translated_request(c.german));
    if (c.error.empty()) {
      EXPECT_TRUE(compiled.has_value()) << compiled.error().message;
    } else {
      ASSERT_FALSE(compiled.has_value());
      EXPECT_EQ(compiled.error().code, "I18N_REFERENCE_CYCLE");
      EXPECT_EQ(compiled.error().message, c.error);
    }
  }
}

// A public output's node found by its rank is the one its key names: the
// same node, whatever rank the caller gives, once the outputs are ranked
// and before (a rank that names another key, or none, falls back to the
// key), and after the cache forgets everything.
TEST(PatternReferenceCacheTest, OutputNodesByRankAreThoseOfTheirKeys) {
  const std::vector<OutputKey> outputs = {
      {"a", std::nullopt}, {"a", "title"}, {"b", std::nullopt}, {"c", "x"}};
  const OutputKey other{"d", std::nullopt};
  PatternReferenceCache cache;
  for (int round = 0; round < 2; ++round) {
    OutputNode& early = cache.output_node(outputs[2], 2);  // before the ranking
    cache.number(outputs);
    cache.number({other});  // ranked once: the first list stays
    EXPECT_EQ(&early, &cache.node(outputs[2]));
    for (size_t rank = 0; rank < outputs.size(); ++rank) {
      OutputNode& node = cache.output_node(outputs[rank], rank);
      EXPECT_EQ(&node, &cache.node(outputs[rank]));
      EXPECT_EQ(node.key, outputs[rank]);
      EXPECT_EQ(node.rank, rank);
      for (size_t given : {size_t{0}, (rank + 1) % outputs.size(), size_t{99}})
        EXPECT_EQ(&cache.output_node(outputs[rank], given), &node);
    }
    OutputNode& unranked = cache.output_node(other, 3);
    EXPECT_EQ(unranked.key, other);
    EXPECT_EQ(&unranked, &cache.node(other));
    cache.clear();
  }
}

// A resolution finds a selected output by its node as by its key: every
// subset of a few ranked outputs, and one that is not ranked, held in the
// order a resolution sorts them (by rank, then key), answers alike for
// the nodes it holds and for those it does not. Two outputs that are not
// ranked share the rank that stands for none: their keys tell them apart.
TEST(OutputResolutionTest, FindsByNodeWhatItFindsByKey) {
  const std::vector<OutputKey> outputs = {
      {"a", std::nullopt}, {"a", "title"}, {"b", std::nullopt}, {"c", "x"}, {"m10", std::nullopt}};
  PatternReferenceCache cache;
  cache.number(outputs);
  std::vector<OutputNode*> nodes;
  for (const OutputKey& key : outputs) nodes.push_back(&cache.node(key));
  for (std::string_view id : {"y", "z"})  // not ranked
    nodes.push_back(&cache.node(OutputKey{std::string(id), std::nullopt}));
  for (unsigned held = 0; held < (1u << nodes.size()); ++held) {
    OutputResolution resolution;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (held & (1u << i))
        resolution.messages.push_back(
            {nodes[i], nullptr, nodes[i]->rank, resolution.messages.size(), 0, nullptr, nullptr});
    SCOPED_TRACE("held " + std::to_string(held));
    for (size_t i = 0; i < nodes.size(); ++i) {
      const SelectedMessage* by_node = resolution.find(*nodes[i]);
      EXPECT_EQ(by_node, resolution.find(nodes[i]->key));
      EXPECT_EQ(by_node != nullptr, (held & (1u << i)) != 0);
      if (by_node) {
        EXPECT_EQ(by_node->node, nodes[i]);
      }
    }
  }
}

// The cache makes a message's internal id once for each selection it
// keeps, and every later asking reads that one: the ids of selections of
// one node in two locales from two catalogs differ as internal_message_id
// makes them, and an unkept selection's is made each time it is asked for.
TEST(PatternReferenceCacheTest, InternalIdsAreMadeOncePerKeptSelection) {
  PatternReferenceCache cache;
  OutputNode& node = cache.node(OutputKey{"m", "title"});
  CatalogRecord en, de;
  en.package = de.package = "app";
  en.layer = de.layer = "base";
  en.path = "app/en.ftl";
  de.path = "app/de.ftl";
  node.kept = 2;
  const std::pair<std::string_view, const CatalogRecord*> selections[] = {{"en", &en},
                                                                          {"de", &de}};
  std::string unkept;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < 2; ++i) {
      const auto [locale, catalog] = selections[i];
      SelectedMessage kept{&node, &node.selections[i], 0, 0, i, nullptr, nullptr};
      const std::string expected = internal_message_id(locale, node.key, *catalog);
      const std::string_view id = cache.internal_id(kept, locale, *catalog, unkept);
      EXPECT_EQ(id, expected);
      // Asked again, even with another locale, it is the one made first.
      EXPECT_EQ(cache.internal_id(kept, "xx", *catalog, unkept).data(), id.data());
      SelectedMessage scratch = kept;
      scratch.selection = nullptr;
      EXPECT_EQ(cache.internal_id(scratch, locale, *catalog, unkept), expected);
      EXPECT_EQ(unkept, expected);
    }
    EXPECT_NE(node.selections[0].internal_id, node.selections[1].internal_id);
  }
}

}  // namespace
}  // namespace dravo::i18n
