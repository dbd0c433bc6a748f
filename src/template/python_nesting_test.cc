/*
 * Checks python_nesting and flatten_python_nesting on generated nested calls: brackets inside
 * string literals are not counted, shallow input stays as written, and deep input splits into
 * numbered assignments that, put back from the last name to the first, rebuild the input exactly.
 */
#include "template/python_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace dravo::template_compiler {
namespace {

// Each level opens three brackets at once (the call, a tuple and the list after it) and carries a
// text block holding a '(' and an escaped quote, so the depth is 1 + 3 * depth: 10 for 3, 901 for
// 300.
std::string nested_calls(std::size_t depth) {
  std::string text = "[";
  for (std::size_t i = 0; i < depth; ++i) text += "IfNode(source, ((0, 1,), (), [\"\"\"(\\\"\"\"\", ";
  text += "\"x\"";
  for (std::size_t i = 0; i < depth; ++i) text += ",], (),),)";
  return text + ",]";
}

TEST(PythonNestingTest, CountsBracketsOutsideLiterals) {
  EXPECT_EQ(python_nesting("[]"), 1u);
  EXPECT_EQ(python_nesting(R"([f((1, 2,)), """(([[""", "\"((", """a\\""",])"), 3u);
  EXPECT_EQ(python_nesting(nested_calls(3)), 1u + 3 * 3);
}

TEST(PythonNestingTest, ShallowExpressionsStayAsWritten) {
  EXPECT_FALSE(flatten_python_nesting(nested_calls(40)).has_value());
}

TEST(PythonNestingTest, DeepExpressionsAreSplitIntoShallowStatements) {
  const std::string deep = nested_calls(300);
  ASSERT_GT(python_nesting(deep), kMaxPythonNesting);
  const std::optional<FlatExpression> flat = flatten_python_nesting(deep);
  ASSERT_TRUE(flat.has_value());
  EXPECT_LE(python_nesting(flat->expression), kHoistedNesting);
  std::size_t lines = 0;
  std::size_t from = 0;
  while (from < flat->assignments.size()) {
    const std::size_t end = flat->assignments.find('\n', from);
    ASSERT_NE(end, std::string::npos);
    const std::string_view line = std::string_view(flat->assignments).substr(from, end - from);
    ++lines;
    EXPECT_TRUE(line.starts_with("    _nest" + std::to_string(lines) + " = IfNode(")) << line;
    EXPECT_LE(python_nesting(line), kHoistedNesting);
    from = end + 1;
  }
  EXPECT_GT(lines, 0u);
  // Putting each name's value back in its place gives the expression again.
  std::string joined = flat->expression;
  // Going from the highest number down, a value that holds lower names is put in first, and those
  // names are replaced on later turns.
  for (std::size_t n = lines; n > 0; --n) {
    const std::string name = "_nest" + std::to_string(n);
    const std::size_t def = flat->assignments.find("    " + name + " = ");
    const std::size_t value = def + 4 + name.size() + 3;
    const std::string text =
        flat->assignments.substr(value, flat->assignments.find('\n', value) - value);
    // Every name is used once, in the expression or in a later value.
    std::size_t at = joined.find(name + ",");
    if (at == std::string::npos) at = joined.find(name + ")");
    ASSERT_NE(at, std::string::npos) << name;
    joined.replace(at, name.size(), text);
  }
  EXPECT_EQ(joined, deep);
}

}  // namespace
}  // namespace dravo::template_compiler
