/*
 * Drives validate_regexp through a table of patterns and flags, each marked valid or not, and
 * prints the reason on any mismatch. Two further tests cover many named groups, whose checks the
 * test name expects to run in linear time. They also check that an astral character counts as one
 * character only under the u flag.
 */
#include "javascript/regexp.h"

#include <gtest/gtest.h>

#include <string>

namespace dravo::javascript {
namespace {

struct Case {
  const char* pattern;
  const char* flags;
  bool valid;
};

TEST(RegExp, PatternsAndFlags) {
  // A group name may repeat only across alternatives: in (?<n>a)|(?<n>b) the two never both match,
  // but in ((?<n>a)|b)(?<n>c) the second n follows the group holding the first within one
  // alternative, so it fails. Many escapes that pass without flags, such as \c, \8 and \k<n> with
  // no group, fail under u.
  const Case cases[] = {
      // Flags.
      {"a", "dgimsuy", true}, {"a", "v", true}, {"a", "gg", false}, {"a", "uv", false}, {"a", "x", false},
      // Quantifiers and groups.
      {"a{1,2}", "", true}, {"a{2,1}", "", false}, {"{", "", true}, {"{", "u", false}, {"a{,5}", "", true},
      {"*a", "", false}, {"a**", "", false}, {"(?=a)*", "", true}, {"(?=a)*", "u", false}, {"\\b*", "", false},
      {"(", "", false}, {")", "", false}, {"(?:a|b)+?", "", true}, {"(?<=a)b", "", true},
      // Modifiers.
      {"(?i:a)", "", true}, {"(?i-m:a)", "", true}, {"(?-:a)", "", false}, {"(?ii:a)", "", false},
      // Named groups and back references.
      {"(?<n>a)\\k<n>", "", true}, {"(?<n>a)(?<n>b)", "", false}, {"(?<n>a)|(?<n>b)", "", true},
      {"(?<n>a)|(?<n>b)(?<n>c)", "", false}, {"((?<n>a)|b)(?<n>c)", "", false}, {"(?:(?<n>a)|b)|(?<n>c)", "", true},
      {"(?<n>a)|((?<n>b)|(?<n>c))", "", true}, {"((?<n>a)|(?<n>b))|(?<n>c)", "", true},
      {"(?<n>(?<n>a)|b)", "", false}, {"x(?<n>a)|y(?<n>b)|(?<m>c)(?<n>d)", "", true},
      {"\\k<n>", "", true}, {"\\k<n>", "u", false}, {"(?<n>a)\\k<m>", "", false}, {"\\2(a)", "", true},
      {"\\2(a)", "u", false}, {"(?<\\u{1d49c}>x)", "", true},
      // Escapes.
      {"\\c", "", true}, {"\\c", "u", false}, {"\\x4", "u", false}, {"\\a", "u", false}, {"\\-", "u", false},
      {"\\u{110000}", "u", false}, {"\\00", "u", false}, {"\\8", "", true}, {"\\8", "u", false},
      // Classes.
      {"[b-a]", "", false}, {"[\\d-a]", "", true}, {"[\\d-a]", "u", false}, {"[\\-]", "u", true},
      // Unicode properties.
      {"\\p{L}", "u", true}, {"\\p{Letter}", "u", true}, {"\\p{lu}", "u", false}, {"\\p{Script=Greek}", "u", true},
      {"\\p{sc=Foo}", "u", false}, {"\\p{RGI_Emoji}", "v", true}, {"\\p{RGI_Emoji}", "u", false},
      {"\\P{Basic_Emoji}", "v", false},
      {"\\p{Script=Garay}", "u", true}, {"\\p{scx=Tols}", "u", true}, {"[\\p{sc=Berf}]", "v", true},
      {"\\P{Script_Extensions=Tulu_Tigalari}", "u", true}, {"\\p{Script=Garay}", "", true},
      {"\\p{Script=garay}", "u", false}, {"\\p{gc=Garay}", "u", false}, {"\\p{Garay}", "u", false},
      // Class sets of the v flag.
      {"[a&&b]", "v", true}, {"[a--b]", "v", true}, {"[a&&b--c]", "v", false}, {"[a-z&&[aeiou]]", "v", false},
      {"[[a-z]--[aeiou]]", "v", true}, {"[(]", "v", false}, {"[a!!b]", "v", false}, {"[\\q{abc|d}]", "v", true},
      {"[^\\q{abc}]", "v", false}, {"[^\\p{RGI_Emoji}]", "v", false},
  };
  for (const Case& c : cases) {
    auto error = validate_regexp(c.pattern, c.flags);
    // value_or("valid") prints the reason when a valid case was refused, and "valid" when an
    // invalid one was accepted.
    EXPECT_EQ(!error.has_value(), c.valid) << "/" << c.pattern << "/" << c.flags << ": " << error.value_or("valid");
  }
}

TEST(RegExp, ManyNamedGroupsAreCheckedInLinearTime) {
  std::string alternatives, distinct;
  // alternatives gets 100000 groups all named a, each in its own alternative so they may share the
  // name; distinct gets 100000 differently named groups, each followed by its back reference.
  for (int i = 0; i < 100000; ++i) {
    alternatives += "(?<a>x)|";
    distinct += "(?<a" + std::to_string(i) + ">x)\\k<a" + std::to_string(i) + ">";
  }
  // Both patterns are valid; the expectations check only acceptance, and the linear cost shows
  // only in the running time.
  EXPECT_FALSE(validate_regexp(alternatives + "y", "").has_value());
  EXPECT_FALSE(validate_regexp(distinct, "u").has_value());
}

TEST(RegExp, AstralCharactersCountAsOneWithUnicodeFlags) {
  // Without u the pattern is UTF-16 code units: [\uD83D\uDE00-\uD83D\uDE01]
  // holds the range \uDE00-\uD83D, which is out of order.
  EXPECT_TRUE(validate_regexp("[\xF0\x9F\x98\x80-\xF0\x9F\x98\x81]", "").has_value());
  // With u each four-byte UTF-8 sequence is one code point and the second follows the first, so
  // the range is in order.
  EXPECT_FALSE(validate_regexp("[\xF0\x9F\x98\x80-\xF0\x9F\x98\x81]", "u").has_value());
}

}  // namespace
}  // namespace dravo::javascript
