/*
 * Tests the embedded-body helpers with literal inputs and expected results. Covered are dedenting,
 * the script and style scans for line-spanning tokens (as a table plus long one-line inputs), the
 * position sentinels, and the notice, error and provider-list constructors.
 */
#include <gtest/gtest.h>

#include <string>

#include "formatter/embedded_body.h"

namespace dravo::formatter {
namespace {

TEST(DedentEmbeddedBodyTest, RemovesCommonIndentationAndBlankEdges) {
  // The lines are "", "    a();", "  ", "      b();" and "  ". The blank edges go, the common
  // indent is min(4, 6) = 4, and the inner "  " is shorter than that, so it stays.
  EXPECT_EQ(dedent_embedded_body("\n    a();\n  \n      b();\n  "), "a();\n  \n  b();");
  // "\r\n" and the final lone "\r" both become "\n", and "\t " counts as two characters of indent
  // on each line.
  EXPECT_EQ(dedent_embedded_body("\r\n\t x\r\n\t y\r"), "x\ny");
  EXPECT_EQ(dedent_embedded_body(" \n\t\n  "), "");
  EXPECT_EQ(dedent_embedded_body(""), "");
  // The second line is indented by one space, so one byte comes off each line and the two-byte
  // character after it stays whole.
  EXPECT_EQ(dedent_embedded_body("  a\n \xC3\xA9"), " a\n\xC3\xA9");
  // Blank lines inside shorter than the indentation stay as they are.
  EXPECT_EQ(dedent_embedded_body("    a\n \n    b"), "a\n \nb");
}

TEST(MultilineSensitiveTokenTest, Script) {
  struct Row {
    const char* text;
    bool sensitive;
  };
  const Row rows[] = {
      {"let a = 1;\nlet b = 2;", false},
      {"let s = \"a\\\nb\";", true},          // string continued by a backslash
      {"let s = 'a\nb';", true},              // unterminated string
      {"let t = `a\nb`;", true},              // template literal over two lines
      {"let t = `a${b}c`;\nx();", false},
      {"let t = `a${f(\n1)}`;", true},        // substitution over two lines
      {"let t = `a${ {a: 1} }`;", false},
      {"/* a\n b */ x();", true},
      {"/* a */ x(); // b\ny();", false},
      {"x = /['\"]/g;\ny = 1;", false},       // a quote inside a regular expression
      {"f(/\"/);\n", false},
      // After a name, a number, a literal, ")" or "]" a "/" divides, and a
      // quote after it on its line opens an ordinary string.
      {"a = b / c; s = 'x';", false},
      {"y = a / b, \"u\";", false},
      {"n = f(x) / 2 + 'a';", false},
      {"n = xs[0] / 2 + `a`;", false},
      {"n = 10 / 2 + 'a';", false},
      {"n = 'ab' / 2 + 'a';", false},
      {"x.return / 2; y = 'q'", false},       // after a dot, `return` is a name
      {"i++ / 2; 'x'", false},
      // After "}" a "/" may begin a regular expression; a quote later on the
      // line counts as possibly inside one.
      {"if (a) {} /'/.test(s)", true},
      {"if (a) {} / 2", false},
      {"a = b / c;\ns = 'x';", false},
      {"return /'/.test(x)", false},
      {"a = 1\u2028b = 'x'", false},
      {"s = 'a\u2028b'", true},
  };
  for (const Row& row : rows) EXPECT_EQ(has_multiline_sensitive_token(row.text, false), row.sensitive) << row.text;
}

TEST(MultilineSensitiveTokenTest, ManyDivisionsOnOneLine) {
  std::string minified = "x = a";
  // After the name a every "/" divides, so no quote search runs, and the later quote opens an
  // ordinary string.
  for (int i = 0; i < 200000; ++i) minified += "/a";
  EXPECT_FALSE(has_multiline_sensitive_token(minified + "; s = 'q';", false));
  std::string ambiguous = "x = {}";
  // Each "/" follows "}", so each asks whether a quote comes later on the line. The cached stop
  // makes this one pass over the line rather than one pass per division.
  for (int i = 0; i < 200000; ++i) ambiguous += "/}";
  // The final quote is on the same line as the divisions, so the answer is true; behind a line
  // break it is false.
  EXPECT_TRUE(has_multiline_sensitive_token(ambiguous + "'", false));
  EXPECT_FALSE(has_multiline_sensitive_token(ambiguous + "\n'q'", false));
}

TEST(MultilineSensitiveTokenTest, Style) {
  EXPECT_TRUE(has_multiline_sensitive_token("a { }\n/* x\n y */", true));
  EXPECT_FALSE(has_multiline_sensitive_token("/* x */\na { content: 'q' }", true));
  EXPECT_TRUE(has_multiline_sensitive_token("a { content: 'q\\\nr' }", true));
  EXPECT_TRUE(has_multiline_sensitive_token("a { content: \"q\nr\" }", true));
  // Only "\n" and "\r" break lines in style text, so U+2028 inside a string does not count.
  EXPECT_FALSE(has_multiline_sensitive_token("a { content: 'q\u2028r' }", true));
  EXPECT_TRUE(has_multiline_sensitive_token("a { b: c\\\n}", true));
  // Outside strings, a backslash before anything but a break just skips both characters.
  EXPECT_FALSE(has_multiline_sensitive_token("a { b: c\\d }", true));
}

TEST(PositionSentinelTest, ByteOrderMarkShebangCharset) {
  EXPECT_TRUE(starts_with_position_sentinel("\xEF\xBB\xBF" "a{}", true));
  EXPECT_TRUE(starts_with_position_sentinel("\xEF\xBB\xBF" "x()", false));
  EXPECT_TRUE(starts_with_position_sentinel("#!/usr/bin/env node\n", false));
  // "#!" is a sentinel only for script.
  EXPECT_FALSE(starts_with_position_sentinel("#!x", true));
  EXPECT_TRUE(starts_with_position_sentinel("@CHARSET \"utf-8\";", true));
  EXPECT_TRUE(starts_with_position_sentinel("@charset", true));
  EXPECT_FALSE(starts_with_position_sentinel("@charset", false));
  // Seven characters are too few for the eight-byte check.
  EXPECT_FALSE(starts_with_position_sentinel("@charse", true));
  EXPECT_FALSE(starts_with_position_sentinel(" @charset", true));
}

TEST(EmbeddedConstructorsTest, NoticesErrorsProviders) {
  EmbeddedFormatNotice n = make_embedded_notice("dravo.format.embedded-language-unsupported", "m", "script-body-0",
                                                EmbeddedLanguage::JavaScript);
  EXPECT_EQ(n.id, "script-body-0");
  EXPECT_EQ(n.language, EmbeddedLanguage::JavaScript);

  FormatError inner = FormatError::make(FormatErrorKind::Verification, "inner", ByteRange{1, 2});
  FormatError wrapped = composed_output_invalid(inner);
  EXPECT_EQ(wrapped.kind, FormatErrorKind::ProviderInvalid);
  EXPECT_EQ(wrapped.message, "composed embedded output failed Dravo validation: inner");
  // The wrapper keeps the inner range and adds no diagnostic; its code is the ProviderInvalid one.
  EXPECT_EQ(wrapped.range, (ByteRange{1, 2}));
  EXPECT_FALSE(wrapped.diagnostic.has_value());
  EXPECT_STREQ(format_error_code(wrapped.kind), "dravo.format.provider-invalid");

  FormatError p = provider_invalid_error("composed embedded output changed the stable outer Dravo layout");
  EXPECT_EQ(p.kind, FormatErrorKind::ProviderInvalid);
  EXPECT_FALSE(p.range.has_value());

  // The duplicate is dropped, and the names come out in ascending byte order.
  EXPECT_EQ(collect_providers({"prettier@3", "biome@1", "prettier@3"}),
            (std::vector<std::string>{"biome@1", "prettier@3"}));
}

}  // namespace
}  // namespace dravo::formatter
