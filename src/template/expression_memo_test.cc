// The per-parse memo of expression analyses, and the line cursor that
// positions pair tokens: both must answer exactly what the work they save
// would have answered.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "grammar/text_position.h"
#include "template/expression_memo.h"
#include "template/parser_context.h"

namespace dravo::template_parser {
namespace {

TEST(ExpressionMemo, RepeatedTextIsAnalysedOnceAndAnswersTheSame) {
  ExpressionMemo memo(create_expression_language(TemplateLanguage::kPython));
  auto first = memo.parse_expression(" item.id  # shown");
  auto again = memo.parse_expression(" item.id  # shown");
  ASSERT_TRUE(first && again);
  EXPECT_EQ(*first, *again);  // the remembered facts, not a second analysis
  ASSERT_EQ((*first)->variable_references.size(), 1u);
  EXPECT_EQ((*first)->variable_references[0].content(), "item");
  EXPECT_EQ((*first)->comments.size(), 1u);

  auto loop = memo.extract_loop_variables("row in rows if row.visible");
  auto loop_again = memo.extract_loop_variables("row in rows if row.visible");
  ASSERT_TRUE(loop && loop_again);
  EXPECT_EQ(*loop, *loop_again);
}

// Many distinct texts, past every growth of the tables, each found again
// with the facts first found for it; the shortest text that reads nothing
// is one of them.
TEST(ExpressionMemo, ManyTextsAreEachFoundAgainWithTheirOwnFacts) {
  ExpressionMemo memo(create_expression_language(TemplateLanguage::kPython));
  std::vector<std::string> texts{"()"};
  for (int i = 0; i < 3000; ++i) texts.push_back("name_" + std::to_string(i) + ".field");
  texts.push_back(std::string(40000, ' ') + "long_name");  // longer than a block of texts
  std::vector<const ExpressionAnalysis*> first;
  for (const std::string& text : texts) {
    auto found = memo.parse_expression(text);
    ASSERT_TRUE(found) << text;
    first.push_back(*found);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto again = memo.parse_expression(texts[i]);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, first[i]) << texts[i];
  }
  EXPECT_TRUE(first[0]->variable_references.empty());
  ASSERT_EQ(first[2]->variable_references.size(), 1u);
  EXPECT_EQ(first[2]->variable_references[0].content(), "name_1");
  ASSERT_EQ(first.back()->variable_references.size(), 1u);
  EXPECT_EQ(first.back()->variable_references[0].content(), "long_name");
}

TEST(ExpressionMemo, FailuresAreNotRememberedAndRepeatTheirMessage) {
  ExpressionMemo memo(create_expression_language(TemplateLanguage::kPython));
  auto first = memo.parse_expression("a +");
  auto again = memo.parse_expression("a +");
  ASSERT_FALSE(first);
  ASSERT_FALSE(again);
  EXPECT_EQ(first.error(), again.error());
}

TEST(ExpressionMemo, FillDataNamesAreAnalysedAsPythonInEveryLanguage) {
  ExpressionMemo memo(create_expression_language(TemplateLanguage::kGo));
  EXPECT_FALSE(memo.parse_expression("row"));
  auto name = memo.parse_python_expression("row");
  ASSERT_TRUE(name);
  ASSERT_EQ((*name)->variable_references.size(), 1u);
  EXPECT_EQ((*name)->variable_references[0].content(), "row");
}

bool same_analysis(const ExpressionAnalysis& a, const ExpressionAnalysis& b) {
  return a.variable_references == b.variable_references && a.assigned_names == b.assigned_names &&
         a.comments == b.comments;
}

// A text handed over at its first sight, then remembered: every sight, in
// either form and in any order, gives the facts of a fresh analysis.
TEST(ExpressionMemo, TakenFactsEqualAFreshAnalysisAtEverySight) {
  const auto python = create_expression_language(TemplateLanguage::kPython);
  const std::vector<std::string> texts{" item.id  # shown", "(y := x) + z", "", "a +"};
  for (const std::string& text : texts) {
    const auto fresh = python->parse_expression(text);
    for (int pointer_first = 0; pointer_first < 2; ++pointer_first) {
      ExpressionMemo memo(python);
      if (pointer_first) {
        auto found = memo.parse_expression(text);
        ASSERT_EQ(bool(found), bool(fresh)) << text;
        if (fresh) {
          EXPECT_TRUE(same_analysis(**found, *fresh)) << text;
        }
      }
      for (int sight = 0; sight < 3; ++sight) {
        auto taken = memo.hand_expression(text);
        ASSERT_EQ(bool(taken), bool(fresh)) << text;
        if (!fresh) {
          EXPECT_EQ(taken.error(), fresh.error());
          continue;
        }
        // Handed over at the first sight only, unless already remembered.
        EXPECT_EQ(taken->remembered == nullptr, sight == 0 && !pointer_first) << text;
        EXPECT_TRUE(same_analysis(taken->facts(), *fresh)) << text << " sight " << sight;
        auto found = memo.parse_expression(text);
        ASSERT_TRUE(found);
        EXPECT_TRUE(same_analysis(**found, *fresh)) << text;
      }
    }
  }
  ExpressionMemo memo(python);
  const auto fresh = python->extract_loop_variables("row in rows if row.visible");
  ASSERT_TRUE(fresh);
  for (int sight = 0; sight < 3; ++sight) {
    auto taken = memo.take_loop_variables("row in rows if row.visible");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->loop_variables, fresh->loop_variables);
    EXPECT_EQ(taken->used_variables, fresh->used_variables);
  }
}

// The cursor answers what the index answers, in order, backwards, across
// long gaps, line feeds, carriage returns and multi-byte characters.
TEST(LineCursor, AgreesWithTheIndexInEveryOrder) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "<p class=\"x\">caf\xC3\xA9 \xF0\x9F\x98\x80 line " + std::to_string(i) + "</p>\r\n";
    if (i % 7 == 0) text += std::string(400, 'a') + "\n";
  }
  const grammar::LineIndex index(text);
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (is_char_boundary(text, at)) offsets.push_back(at);
  }
  LineCursor forward(text);
  for (std::size_t at : offsets) {
    EXPECT_EQ(forward.at(at), index.at(at)) << at;
  }
  LineCursor jumping(text);
  for (std::size_t i = 0; i < offsets.size(); i += 37) {
    const std::size_t far = offsets[offsets.size() - 1 - i];
    EXPECT_EQ(jumping.at(far), index.at(far)) << far;
    EXPECT_EQ(jumping.at(offsets[i]), index.at(offsets[i])) << offsets[i];
  }
}

}  // namespace
}  // namespace dravo::template_parser
