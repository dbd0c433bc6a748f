/*
 * Tests the artifact writer on prepared JSON and the full export from a runtime. The first test
 * checks the exact text, a revision recomputed from the compact array, and rejection of invalid
 * UTF-8. The second test checks key order, each notation, repeatable output, an empty registry,
 * and a malformed locale.
 */
#include "catalog/browser_parser_artifact.h"

#include <gtest/gtest.h>

#include "catalog/catalog_test_support.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

TEST(BrowserParserArtifactTest, WritesSortedKeysAndItsRevision) {
  const std::string number = "{\"plain\":{\"decimal\":\",\"}}";
  // "DE-de" is not canonical, yet it is accepted and echoed exactly as passed.
  auto artifact = write_browser_parser_artifact("DE-de", "abc", number, "{}");
  ASSERT_TRUE(artifact);
  const std::string revision = sha256_hex("[1,\"DE-de\",\"abc\"," + number + ",{}]");
  EXPECT_EQ(*artifact, "{\"formats_revision\":\"abc\",\"locale\":\"DE-de\",\"number\":" + number +
                           ",\"percent\":{},\"revision\":\"" + revision + "\",\"schema_version\":1}");
  auto broken = write_browser_parser_artifact("\xff", "abc", "{}", "{}");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "I18N_BROWSER_PARSER_JSON");
}

// Holds only a format registry; the dereference assumes loading the sealed text succeeds.
CatalogRuntime runtime_with(FormatRegistrySpec formats) {
  CompileResult result;
  result.formats = std::move(formats);
  return *load_compiled_artifact(testing::sealed_text(result));
}

TEST(BrowserParserArtifactTest, ExportsEveryProfileForAnyWellFormedLocale) {
  FormatRegistrySpec formats;
  formats.number["plain"] = {};
  formats.number["sci"] = {NumberInputProfile{NumberNotation::kDecimalOrScientific}};
  formats.percent["sci"] = {};
  const CatalogRuntime runtime = runtime_with(formats);
  auto artifact = browser_parser_artifact_json(runtime, "DE-de");
  ASSERT_TRUE(artifact) << artifact.error().message;
  EXPECT_TRUE(artifact->starts_with("{\"formats_revision\":\"" + runtime.formats_revision +
                                    "\",\"locale\":\"DE-de\",\"number\":{\"plain\":{\"decimal\":\",\""))
      << *artifact;
  EXPECT_NE(artifact->find("\"notation\":\"decimal_or_scientific\""), std::string::npos);
  // The percent profile's numbers are always read as plain decimals.
  const size_t percent = artifact->find("\"percent\":{\"sci\":{\"affix\":\"required\",\"numbers\":{");
  ASSERT_NE(percent, std::string::npos);
  EXPECT_NE(artifact->find("\"notation\":\"decimal\"", percent), std::string::npos);
  // A second export of the same runtime and locale must match byte for byte.
  EXPECT_EQ(*browser_parser_artifact_json(runtime, "DE-de"), *artifact);

  auto empty = browser_parser_artifact_json(runtime_with({}), "en");
  ASSERT_TRUE(empty);
  EXPECT_NE(empty->find("\"number\":{},\"percent\":{}"), std::string::npos);

  // An underscore separator fails locale parsing, and the message quotes the locale as passed.
  auto invalid = browser_parser_artifact_json(runtime, "en_US");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().code, "I18N_FORMAT_LOCALE");
  EXPECT_TRUE(invalid.error().message.starts_with("invalid format locale \"en_US\": "));
}

}  // namespace
}  // namespace dravo::i18n
