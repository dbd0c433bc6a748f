// The browser analyses through their C++ entry points; the Python tests cover
// the same ground in full, these keep the core under the sanitizer builds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "template/browser_component.h"
#include "template/browser_source.h"

namespace dravo::browser {
namespace {

// Reference ranges are byte offsets into the input: in "user.name + count" only the object user
// (0..4) and count (12..17) are free, not the property name.
TEST(BrowserSource, FreeReferencesInInputOffsets) {
  BrowserSourceAnalysis result =
      analyze_browser_source("user.name + count", BrowserMode::Expression);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.references, (std::vector<NameRange>{{"user", 0, 4}, {"count", 12, 17}}));

  // In statement mode, names the input declares itself are not free: a is declared, so only b at
  // 17..18 is reported.
  result = analyze_browser_source("const a = 1; a + b", BrowserMode::Statement);
  EXPECT_EQ(result.references, (std::vector<NameRange>{{"b", 17, 18}}));
}

TEST(BrowserSource, RefusedInput) {
  const std::string deep = std::string(5000, '(') + "a" + std::string(5000, ')');
  // Each of these is expected to be refused in expression mode with no references kept: two
  // statements, text that closes and reopens around a function, empty input, and a 5000-level
  // parenthesis nesting.
  const std::vector<std::string> inputs{"a; b", "1) } function g() { (2", "", deep};
  for (const std::string& input : inputs) {
    BrowserSourceAnalysis result = analyze_browser_source(input, BrowserMode::Expression);
    EXPECT_FALSE(result.ok) << input;
    EXPECT_TRUE(result.references.empty());
  }
  EXPECT_FALSE(analyze_browser_source("} {", BrowserMode::Statement).ok);
}

TEST(BrowserSource, Modes) {
  EXPECT_EQ(parse_browser_mode("expression"), BrowserMode::Expression);
  EXPECT_EQ(parse_browser_mode("statement"), BrowserMode::Statement);
  // Mode names are matched case-sensitively.
  EXPECT_EQ(parse_browser_mode("Expression").error(),
            "unknown browser analysis mode: \"Expression\"");
  // The error message quotes the input with its quote, backslash and newline escaped.
  EXPECT_EQ(parse_browser_mode("a\"\\\n").error(),
            "unknown browser analysis mode: \"a\\\"\\\\\\n\"");
}

TEST(ComponentScript, WorkedExample) {
  // The binding key and name differ for "emit: send"; the write after "scope = {}" (scope.late) is
  // dropped; and the shorthand send in Object.assign gives the same range for key and value.
  ComponentSourceFacts facts = analyze_component_script(
      "$component(({ props, emit: send, scope }) => {\n"
      "  scope.count = props.start;\n"
      "  Object.assign(scope, { label: title, send });\n"
      "  scope = {};\n"
      "  scope.late = 1;\n"
      "});\n");
  EXPECT_TRUE(facts.ok);
  // Object and title are the only names that the initialiser uses and that are bound nowhere in
  // the script.
  EXPECT_EQ(facts.free_identifiers,
            (std::vector<NameRange>{{"Object", 78, 84}, {"title", 108, 113}}));
  EXPECT_EQ(facts.initializer_bindings,
            (std::vector<InitializerBinding>{
                {"props", "props", 14, 19, {{63, 68}}},
                {"emit", "send", 27, 31, {{115, 119}}},
                {"scope", "scope", 33, 38, {{49, 54}, {92, 97}, {126, 131}, {140, 145}}}}));
  EXPECT_EQ(facts.scope_writes, (std::vector<ScopeWrite>{{"count", {55, 60}, {63, 74}},
                                                        {"label", {101, 106}, {108, 113}},
                                                        {"send", {115, 119}, {115, 119}}}));
}

TEST(ComponentScript, UnparsableOrWithoutCalls) {
  // A truncated script fails to parse, so ok stays false.
  ComponentSourceFacts facts = analyze_component_script("$component(({ scope }) => {");
  EXPECT_FALSE(facts.ok);
  // A locally declared $component does not make a component call, so the script parses but yields
  // no facts.
  facts = analyze_component_script("const $component = f; $component(() => x)");
  EXPECT_TRUE(facts.ok);
  EXPECT_TRUE(facts.free_identifiers.empty() && facts.initializer_bindings.empty() &&
              facts.scope_writes.empty());
}

}  // namespace
}  // namespace dravo::browser
