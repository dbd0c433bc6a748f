/*
 * Checks the published table sizes and a sample entry. It checks that void-element matching folds
 * only ASCII letters, and that DRAVO_CHECK throws a Panic whose text contains the failed
 * condition.
 */
#include "common/template_tables.h"

#include <gtest/gtest.h>

#include "common/panic.h"

namespace dravo {
namespace {

TEST(TemplateTables, Sizes) {
  EXPECT_EQ(kHtmlVoidElements.size(), 14u);
  EXPECT_EQ(kReservedTagNames.size(), 8u);
  EXPECT_EQ(kDravoDirectiveNames.size(), 10u);
  ASSERT_EQ(kStructuralTagAttributeNames.size(), 8u);
  EXPECT_EQ(kStructuralTagAttributeNames[6].tag, "d-fill");
  EXPECT_EQ(kStructuralTagAttributeNames[6].attributes.size(), 5u);
  EXPECT_TRUE(kStructuralTagAttributeNames[2].attributes.empty());
}

TEST(TemplateTables, VoidElementsIgnoreAsciiCaseOnly) {
  struct Case {
    const char* name;
    bool is_void;
  };
  // The last case starts with a non-ASCII byte that is never folded, so it must not match "img".
  for (const Case& c : {Case{"br", true}, Case{"BR", true}, Case{"Input", true},
                        Case{"wbr", true}, Case{"b", false}, Case{"brr", false},
                        Case{"", false}, Case{"d-img", false}, Case{"\xC4\xB0mg", false}}) {
    EXPECT_EQ(is_html_void_element(c.name), c.is_void) << c.name;
  }
}

TEST(Panic, ThrowsWithItsText) {
  try {
    DRAVO_CHECK(1 + 1 == 3);
    // This line is reached only if the check did not throw.
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_NE(std::string(p.what()).find("1 + 1 == 3"), std::string::npos);
  }
}

}  // namespace
}  // namespace dravo
