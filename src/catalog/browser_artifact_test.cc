#include "catalog/browser_artifact.h"

#include <gtest/gtest.h>

#include "catalog/catalog_test_support.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

using testing::entry_for;

const CatalogRuntime& runtime() {
  static const CatalogRuntime* loaded = [] {
    CompileResult result;
    result.artifacts["en"] =
        "dravo-01 = Hi { dravo-03 }\n    .title = T { dravo-05 }\n\n"
        "dravo-02 = Bye\n"
        "dravo-03 = { DRAVO_PLURAL($n) ->\n   *[other] { DRAVO_TEXT(dravo-04) }\n}\n"
        "dravo-04 = deep { dravo-03 }\n"
        "dravo-05 = alone\n"
        "dravo-06 = unused\n";
    result.artifacts["fr"] = "dravo-07 = Salut\n";
    result.artifacts["xx"] = "-term = T\n";
    auto& en = result.manifest["en"];
    en["greet"] = entry_for("en", "dravo-01", {{"n", "int"}});
    en["greet.title"] = entry_for("en", "dravo-02");
    en["greeting"] = entry_for("en", "dravo-06");
    en["greet-x"] = entry_for("en", "dravo-06");
    en["bye"] = entry_for("en", "dravo-02");
    en["salut"] = entry_for("fr", "dravo-07");
    auto loaded = load_compiled_artifact(testing::sealed_text(result));
    if (!loaded) ADD_FAILURE() << loaded.error().message;
    return new CatalogRuntime(std::move(*loaded));
  }();
  return *loaded;
}

std::string head(const CatalogRuntime& r) {
  return "\"schema_version\":1,\"runtime\":\"@fluent/bundle@0.19.1\",\"catalog_revision\":\"" +
         r.revision + "\",\"formats_revision\":\"" + r.formats_revision + "\",\"requested_locale\":\"en\",";
}

TEST(BrowserArtifactTest, EmptyRequestsGiveEmptyArtifacts) {
  const std::string semantic = "[1,\"@fluent/bundle@0.19.1\",\"" + runtime().revision + "\",\"" +
                               runtime().formats_revision + "\",\"en\",{},{}]";
  const std::string expected = "{" + head(runtime()) + "\"messages\":{},\"bundles\":{},\"revision\":\"" +
                               sha256_hex(semantic) + "\"}";
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", "{}"), expected);
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", " [ ] \n"), expected);
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", "[[],[]]"), expected);
}

TEST(BrowserArtifactTest, CutsTheClosureOfTheChosenMessages) {
  auto artifact = browser_artifact_json(runtime(), "en", R"({"messages":["greet"],"outputs":["salut","bye"]})");
  ASSERT_TRUE(artifact) << artifact.error().message;
  const std::string contract = "\"contract\":{}";
  EXPECT_EQ(*artifact,
            "{" + head(runtime()) +
                "\"messages\":{"
                "\"bye\":{\"bundle_locale\":\"en\",\"internal_id\":\"dravo-02\"," + contract + "},"
                "\"greet\":{\"bundle_locale\":\"en\",\"internal_id\":\"dravo-01\",\"contract\":{\"n\":\"int\"}},"
                "\"greet.title\":{\"bundle_locale\":\"en\",\"internal_id\":\"dravo-02\"," + contract + "},"
                "\"salut\":{\"bundle_locale\":\"fr\",\"internal_id\":\"dravo-07\"," + contract + "}},"
                "\"bundles\":{\"en\":\""
                "dravo-01 = Hi { dravo-03 }\\n    .title = T { dravo-05 }\\n\\n"
                "dravo-02 = Bye\\n"
                "dravo-03 = { DRAVO_PLURAL($n) ->\\n   *[other] { DRAVO_TEXT(dravo-04) }\\n}\\n"
                "dravo-04 = deep { dravo-03 }\\n"
                "dravo-05 = alone\\n\","
                "\"fr\":\"dravo-07 = Salut\\n\"},"
                "\"revision\":\"" +
                artifact->substr(artifact->size() - 66, 64) + "\"}");
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", R"({"outputs":["bye","salut"],"messages":["greet"]})"),
            *artifact);
  // The same output through "outputs" and "messages" is no repetition.
  EXPECT_TRUE(browser_artifact_json(runtime(), "en", R"({"outputs":["greet"],"messages":["greet"]})"));
}

TEST(BrowserArtifactTest, Failures) {
  struct Case {
    std::string_view locale, request, code;
    std::string message;
  };
  const Case cases[] = {
      {"zz", "{", "I18N_BROWSER_REQUEST_JSON", "invalid browser artifact request: "},
      {"en", R"({"other":[]})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: unknown field `other`, expected `outputs` or `messages`"},
      {"en", R"({"outputs":[],"outputs":[]})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: duplicate field `outputs`"},
      {"en", R"({"outputs":null})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: invalid type: null, expected a sequence"},
      {"en", R"({"outputs":[1]})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: invalid type: integer `1`, expected a string"},
      {"en", "5", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: invalid type: integer `5`, expected struct BrowserArtifactRequest"},
      {"en", "[[],[],[]]", "I18N_BROWSER_REQUEST_JSON", "invalid browser artifact request: trailing characters"},
      {"EN", R"({"outputs":["nope"]})", "I18N_BROWSER_LOCALE", "browser artifact locale \"EN\" is not compiled"},
      {"en", R"({"outputs":["bye","bye"],"messages":[""]})", "I18N_BROWSER_OUTPUT",
       "browser output \"bye\" is empty or repeated"},
      {"en", R"({"outputs":[""]})", "I18N_BROWSER_OUTPUT", "browser output \"\" is empty or repeated"},
      {"en", R"({"outputs":["zz"],"messages":["bye","bye"]})", "I18N_BROWSER_MESSAGE",
       "browser message \"bye\" is empty or repeated"},
      {"en", R"({"outputs":["zz"],"messages":["gre"]})", "I18N_BROWSER_MESSAGE",
       "unknown browser message \"gre\" for locale \"en\""},
      {"en", R"({"outputs":["zz","yy","greet.x"]})", "I18N_BROWSER_OUTPUT",
       "unknown browser output \"greet.x\" for locale \"en\""},
  };
  for (const Case& c : cases) {
    auto artifact = browser_artifact_json(runtime(), c.locale, c.request);
    ASSERT_FALSE(artifact) << c.message;
    EXPECT_EQ(artifact.error().code, c.code) << c.message;
    EXPECT_TRUE(artifact.error().message.starts_with(c.message)) << artifact.error().message;
  }
}

TEST(BrowserArtifactTest, BundlesWithOtherEntriesAreRefused) {
  CompileResult result;
  result.artifacts["en"] = "dravo-01 = { dravo-09 }\n-term = T\n";
  result.manifest["en"]["a"] = entry_for("en", "dravo-01");
  auto loaded = load_compiled_artifact(testing::sealed_text(result));
  ASSERT_TRUE(loaded);
  auto artifact = browser_artifact_json(*loaded, "en", R"({"outputs":["a"]})");
  ASSERT_FALSE(artifact);
  EXPECT_EQ(artifact.error().message, "checked browser bundle contains a non-message entry");

  result.artifacts["en"] = "dravo-01 = { dravo-09 }\n";
  loaded = load_compiled_artifact(testing::sealed_text(result));
  ASSERT_TRUE(loaded);
  artifact = browser_artifact_json(*loaded, "en", R"({"outputs":["a"]})");
  ASSERT_FALSE(artifact);
  EXPECT_EQ(artifact.error().message,
            "browser bundle closure refers to missing internal message \"dravo-09\"");
}

// Of several missing ids, the walk names the one it meets first: from the
// last chosen internal id in byte order and, of each message, from its
// last reference in byte order.
TEST(BrowserArtifactTest, TheFirstMissingIdMetIsNamed) {
  struct Case {
    const char* text;
    const char* request;
    const char* missing;
  } cases[] = {
      {"dravo-01 = { dravo-08 } { dravo-09 } { dravo-08 }\ndravo-03 = x\n", R"({"outputs":["a"]})", "dravo-09"},
      {"dravo-01 = { dravo-09 }\n    .t = { dravo-02 }\ndravo-02 = { dravo-07 }\ndravo-03 = x\n",
       R"({"outputs":["a"]})",
       "dravo-09"},
      {"dravo-01 = { dravo-02 }\ndravo-02 = { dravo-07 }\ndravo-03 = { dravo-05 }\n",
       R"({"outputs":["a","b"]})", "dravo-05"},
      {"dravo-01 = { dravo-02 }\ndravo-02 = { dravo-07 }\ndravo-03 = { dravo-01 }\n",
       R"({"outputs":["b"]})", "dravo-07"},
  };
  for (const Case& c : cases) {
    CompileResult result;
    result.artifacts["en"] = c.text;
    result.manifest["en"]["a"] = entry_for("en", "dravo-01");
    result.manifest["en"]["b"] = entry_for("en", "dravo-03");
    auto loaded = load_compiled_artifact(testing::sealed_text(result));
    ASSERT_TRUE(loaded) << c.text;
    auto artifact = browser_artifact_json(*loaded, "en", c.request);
    ASSERT_FALSE(artifact) << c.text;
    EXPECT_EQ(artifact.error().message,
              std::string("browser bundle closure refers to missing internal message \"") + c.missing + "\"")
        << c.text;
  }
}

}  // namespace
}  // namespace dravo::i18n
