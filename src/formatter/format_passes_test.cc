#include "formatter/format_passes.h"

#include <gtest/gtest.h>

#include <string>

#include "formatter/verification.h"

namespace dravo::formatter {
namespace {

TEST(FormatPasses, SelfClosingTagAfterAnUnquotedValueKeepsItsSpace) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"<img src=/static/logo.png alt=Logo />", "<img src=/static/logo.png alt=Logo />"},
      {"<div a=1 />", "<div a=1 />"},
      {"<input a=1 />", "<input a=1 />"},
      {"<input  a=1    />", "<input a=1 />"},
      {"<input a={{x}} />", "<input a={{x}} />"},
      // Quoted values, bare attributes and comments close up as before.
      {"<input a=\"1\" />", "<input a=\"1\"/>"},
      {"<input a='1' />", "<input a='1'/>"},
      {"<input disabled />", "<input disabled/>"},
      {"<input a=1 {# c #} />", "<input a=1 {# c #}/>"},
  };
  for (const Case& c : cases) {
    auto out = format_and_verify(c.source);
    ASSERT_TRUE(out.has_value()) << c.source << ": " << out.error().message;
    EXPECT_EQ(*out, c.expected) << c.source;
  }
}

}  // namespace
}  // namespace dravo::formatter
