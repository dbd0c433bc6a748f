/*
 * Pins the exact diagnostic JSON text. The cases cover a bare error whose location keys are all
 * null, a fully located error with an escaped message and two related entries, the fallback record
 * for bytes that are not UTF-8, and the message form of internal_json_error with and without a
 * position.
 */
#include "locale/i18n_error.h"

#include <gtest/gtest.h>

#include "common/json_reader.h"

namespace dravo::i18n {
namespace {

TEST(I18nErrorTest, ErrorWithoutLocation) {
  EXPECT_EQ(i18n_error_diagnostic_json(i18n_error("I18N_FORMAT_DATA", "no data")),
            R"({"code":"I18N_FORMAT_DATA","message":"no data","path":null,"start":null,"end":null,)"
            R"("line":null,"column":null,"message_id":null,"related":[]})");
}

TEST(I18nErrorTest, LocatedErrorWithRelatedLocations) {
  // The message mixes quote, backslash, tab, newline and a control byte, which must be escaped,
  // with two non-ASCII characters that are written through unescaped as UTF-8.
  I18nError error = i18n_error("I18N_DUPLICATE", "say \"hi\"\\\t\n\x01 \u00e9\u05e9");
  error.path = "app/en.ftl";
  error.start = 0;
  error.end = 5;
  error.line = 1;
  error.column = 1;
  error.message_id = "hello";
  error.related.push_back({"previous definition is here", "a.ftl", 10, 15, 2, 3});
  // An empty range, with start equal to end, is written as given.
  error.related.push_back({"and here", "b.ftl", 0, 0, 1, 1});
  EXPECT_EQ(i18n_error_diagnostic_json(error),
            "{\"code\":\"I18N_DUPLICATE\",\"message\":\"say \\\"hi\\\"\\\\\\t\\n\\u0001 \u00e9\u05e9\","
            R"("path":"app/en.ftl","start":0,"end":5,"line":1,"column":1,"message_id":"hello",)"
            R"("related":[{"message":"previous definition is here","path":"a.ftl","start":10,"end":15,"line":2,"column":3},)"
            R"({"message":"and here","path":"b.ftl","start":0,"end":0,"line":1,"column":1}]})");
}

TEST(I18nErrorTest, UnwritableRecordStillGivesValidJson) {
  I18nError error = i18n_error("I18N_FORMAT_DATA", "bad \xff byte \"q\"");
  // The path is invalid too, yet the expected fallback leaves it out entirely and keeps only the
  // message with its 0xFF byte replaced.
  error.path = "\xfe";
  const std::string text = i18n_error_diagnostic_json(error);
  EXPECT_EQ(text, "{\"code\":\"I18N_INTERNAL_JSON\",\"message\":\"bad \uFFFD byte \\\"q\\\"\"}");
  // Reading the text back checks that it is exactly one complete JSON value with nothing after it.
  json::Reader reader(text);
  EXPECT_TRUE(reader.skip_value());
  EXPECT_TRUE(reader.finish());
}

TEST(I18nErrorTest, InternalJsonError) {
  EXPECT_EQ(internal_json_error({"trailing characters", 2, 7}).message,
            "trailing characters at line 2 column 7");
  // With line and column both 0, the message comes back with no position suffix.
  EXPECT_EQ(internal_json_error({"string is not valid UTF-8", 0, 0}).message,
            "string is not valid UTF-8");
}

}  // namespace
}  // namespace dravo::i18n
