#include "formatter/text_util.h"

#include <gtest/gtest.h>

#include <string_view>

namespace dravo::formatter {
namespace {

TEST(FindLineBreak, FirstCrOrLf) {
  constexpr size_t kNone = std::string_view::npos;
  const struct {
    std::string_view text;
    size_t expected;
  } cases[] = {
      {"", kNone},        {"abc", kNone},  {"a\nb", 1},     {"a\rb", 1},    {"ab\r\n", 2},
      {"a\nb\r", 1},      {"\r", 0},       {"xy\n\r", 2},   {"x\r\r\n", 1}, {"long line without", kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(find_line_break(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace dravo::formatter
