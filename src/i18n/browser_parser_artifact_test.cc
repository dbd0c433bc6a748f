/*
 * Checks that the browser parser artifact writer emits its keys sorted by name with a revision
 * hash, and that it reports a JSON error.
 */
#include "i18n/browser_parser_artifact.h"

#include <gtest/gtest.h>

#include "common/sha256.h"

namespace dravo::i18n {
namespace {

TEST(BrowserParserArtifactTest, WritesSortedKeysAndItsRevision) {
  const std::string number = "{\"plain\":{\"decimal\":\",\"}}";
  auto artifact = write_browser_parser_artifact("DE-de", "abc", number, "{}");
  ASSERT_TRUE(artifact);
  // The revision hashes a JSON array of schema version 1, locale, formats revision, number and
  // percent, in that order.
  const std::string revision = sha256_hex("[1,\"DE-de\",\"abc\"," + number + ",{}]");
  EXPECT_EQ(*artifact, "{\"formats_revision\":\"abc\",\"locale\":\"DE-de\",\"number\":" + number +
                           ",\"percent\":{},\"revision\":\"" + revision + "\",\"schema_version\":1}");
  // A locale byte that is not valid UTF-8 makes the writer fail with the JSON error code.
  auto broken = write_browser_parser_artifact("\xff", "abc", "{}", "{}");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "I18N_BROWSER_PARSER_JSON");
}

}  // namespace
}  // namespace dravo::i18n
