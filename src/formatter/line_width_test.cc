#include "formatter/line_width.h"

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dravo::formatter {
namespace {

TEST(PieceIndent, FitsExactlyUpToTheWidth) {
  EXPECT_TRUE(PieceIndent(0).fits(100));
  EXPECT_FALSE(PieceIndent(0).fits(101));
  EXPECT_TRUE(PieceIndent(40).fits(60));
  EXPECT_FALSE(PieceIndent(40).fits(61));
  // Nothing but an empty piece fits from past the width.
  EXPECT_TRUE(PieceIndent(130).fits(0));
  EXPECT_FALSE(PieceIndent(130).fits(1));
  EXPECT_EQ(PieceIndent(4).nested().column(), 6u);
  EXPECT_EQ(PieceIndent(4).width_after(0), 96u);
  EXPECT_EQ(PieceIndent(4).nested().width_after(8), 86u);
  EXPECT_EQ(PieceIndent(95).width_after(5), 0u);
  EXPECT_EQ(PieceIndent(95).width_after(9), 0u);
}

TEST(PieceIndent, MeasuresLaidOutContentInCharacters) {
  // "caf\xC3\xA9" is four characters.
  EXPECT_TRUE(PieceIndent(90).fits_laid_out("caf\xC3\xA9", 6));
  EXPECT_FALSE(PieceIndent(91).fits_laid_out("caf\xC3\xA9", 6));
  // A layout over several lines is not a one-line form.
  EXPECT_FALSE(PieceIndent(0).fits_laid_out("f(\n  a,\n)", 0));
  EXPECT_FALSE(PieceIndent(0).fits_laid_out("a\r\nb", 0));
}

// A formatter that lays a value of `chars` characters out on one line when
// the width holds it (or always, at the unbounded width), and records the
// widths it was asked for.
struct FakeFormat {
  explicit FakeFormat(size_t chars, bool expanded = false) : chars(chars), expanded(expanded) {}
  size_t chars;
  bool expanded;  // an author's trailing comma keeps it over lines
  std::vector<size_t> asked;
  std::expected<std::string, int> operator()(size_t width) {
    asked.push_back(width);
    if (!expanded && (width == kUnboundedWidth || chars <= width)) return std::string(chars, 'x');
    return std::string(chars / 2, 'x') + "\n" + std::string(chars - chars / 2, 'x');
  }
};

TEST(LayOutValue, OneLineWhenItFitsElseTheBrokenWidth) {
  const PieceIndent at(10);
  FakeFormat short_value{80};
  EXPECT_EQ(*lay_out_value(at, 10, 40, std::ref(short_value)), std::string(80, 'x'));
  EXPECT_EQ(short_value.asked, std::vector<size_t>{kUnboundedWidth});
  FakeFormat long_value{81};
  EXPECT_NE(lay_out_value(at, 10, 40, std::ref(long_value))->find('\n'), std::string::npos);
  EXPECT_EQ(long_value.asked, (std::vector<size_t>{kUnboundedWidth, 40}));
  FakeFormat expanded{3, true};
  EXPECT_NE(lay_out_value(at, 10, 40, std::ref(expanded))->find('\n'), std::string::npos);
  // A known width too wide for the place skips the one-line layout.
  FakeFormat known{81};
  lay_out_value(at, 10, 40, std::ref(known), std::optional<size_t>(81));
  EXPECT_EQ(known.asked, std::vector<size_t>{40});
  FakeFormat known_short{80};
  lay_out_value(at, 10, 40, std::ref(known_short), std::optional<size_t>(80));
  EXPECT_EQ(known_short.asked, std::vector<size_t>{kUnboundedWidth});
}

TEST(LayOutValue, AbsentOptionalTextLeavesTheValue) {
  int calls = 0;
  const auto leave = [&](size_t) -> std::expected<std::optional<std::string>, int> {
    ++calls;
    return std::optional<std::string>();
  };
  const auto result = lay_out_value(PieceIndent(0), 0, 90, leave);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace dravo::formatter
