// Core pieces of the template parser that the Python tests cannot reach:
// failures that fall back to messages, token slicing, value classification,
// the loop analysis of the Python language, and malformed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/text_position.h"
#include "sandbox/transform.h"
#include "template/attributes.h"
#include "template/checks_text.h"
#include "template/parser_context.h"
#include "template/parser.h"
#include "template/python_adapter.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::Token;

TEST(SpanError, LocatedOnlyOnCharacterBoundaries) {
  const std::string source = "a\xC3\xA9z";  // "aéz"
  TemplateParseError located = span_error_in(source, "boom", 1, 3);
  ASSERT_TRUE(located.is_grammar_error());
  syntax_tree::ParseDiagnostic d = parse_diagnostic_from_error(located);
  EXPECT_EQ(d.code, "dravo.parse.syntax");
  EXPECT_EQ(*d.start_index, 1u);
  EXPECT_EQ(*d.end_index, 3u);
  EXPECT_EQ(*d.end_column, 3u);

  for (auto [start, end] : {std::pair<size_t, size_t>{2, 3}, {1, 2}, {3, 1}, {0, 99}}) {
    TemplateParseError plain = span_error_in(source, "boom", start, end);
    EXPECT_FALSE(plain.is_grammar_error()) << start << ".." << end;
    syntax_tree::ParseDiagnostic value = parse_diagnostic_from_error(plain);
    EXPECT_EQ(value.code, "dravo.parse.value");
    EXPECT_EQ(value.message, "Parse error: boom");
    EXPECT_FALSE(value.start_index || value.end_index || value.start_line || value.start_column ||
                 value.end_line || value.end_column);
  }
  EXPECT_FALSE(position_error_in(source, "boom", 2).is_grammar_error());
  EXPECT_TRUE(position_error_in(source, "boom", 4).is_grammar_error());
}

TEST(SliceToken, CutsAndAdvancesThePosition) {
  Token token{"'a\nb\xC3\xA9'", 10, 17, {3, 5}};
  Token inner = slice_token(token, 1, -1);
  EXPECT_EQ(inner, (Token{"a\nb\xC3\xA9", 11, 16, {3, 6}}));
  Token after_break = slice_token(token, 3, 0);
  EXPECT_EQ(after_break, (Token{"b\xC3\xA9'", 13, 17, {4, 1}}));
  // Reversed ranges and cuts inside a character leave the token unchanged.
  EXPECT_EQ(slice_token(token, 5, -4), token);
  EXPECT_EQ(slice_token(token, 5, 0), token);
  EXPECT_EQ(slice_token(Token{"ab", 0, 2, {1, 1}}, 2, -1), (Token{"ab", 0, 2, {1, 1}}));
}

TEST(Values, FragmentsMarkupAndWhiteSpace) {
  auto fragment = parse_fragment_value("\xE2\x80\x83 <>x</>\n");  // em space first
  ASSERT_TRUE(fragment);
  EXPECT_EQ(fragment->start, 6u);
  EXPECT_EQ(fragment->end, 7u);
  EXPECT_FALSE(parse_fragment_value("<></"));
  EXPECT_FALSE(parse_fragment_value("<>x"));
  EXPECT_TRUE(is_markup_value(" <d-raw>x</d-raw> "));
  EXPECT_TRUE(is_markup_value("<textarea>x</textarea>"));
  EXPECT_FALSE(is_markup_value("<b>{{ x }}"));
  EXPECT_FALSE(is_markup_value("<b"));
  std::size_t lead = 0;
  EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0 a b\t", &lead), "a b");
  EXPECT_EQ(lead, 3u);
}

TEST(PythonLanguage, LoopClauses) {
  PythonLanguage python;
  auto loop = python.extract_loop_variables("(a, b) in pairs if a\r> b");
  ASSERT_TRUE(loop);
  ASSERT_EQ(loop->loop_variables.size(), 2u);
  EXPECT_EQ(loop->loop_variables[1], (Token{"b", 4, 5, {1, 5}}));
  ASSERT_EQ(loop->used_variables.size(), 1u);
  EXPECT_EQ(loop->used_variables[0].content(), "pairs");
  EXPECT_FALSE(python.extract_loop_variables("x in a) + (b"));
  EXPECT_FALSE(python.extract_loop_variables("x in y for"));

  auto analysis = python.parse_expression("a\r+ b  # c\n+d");
  ASSERT_TRUE(analysis);
  ASSERT_EQ(analysis->variable_references.size(), 3u);
  // Positions as the sandbox counts them: a lone CR ends a line.
  EXPECT_EQ(analysis->variable_references[1], (Token{"b", 4, 5, {2, 3}}));
  EXPECT_EQ(analysis->variable_references[2], (Token{"d", 12, 13, {3, 2}}));
  ASSERT_EQ(analysis->comments.size(), 1u);
  EXPECT_EQ(analysis->comments[0].value, (Token{" c", 8, 10, {2, 7}}));
  auto commented = python.parse_expression(" \r# c\nx");
  ASSERT_TRUE(commented);
  ASSERT_EQ(commented->variable_references.size(), 1u);
  EXPECT_EQ(commented->variable_references[0], (Token{"x", 6, 7, {3, 1}}));
  ASSERT_EQ(commented->comments.size(), 1u);
  EXPECT_EQ(commented->comments[0].token, (Token{"# c", 2, 5, {2, 1}}));
}

// A text that holds no expression is refused exactly as the sandbox refuses
// it, also where the sandbox's own answer is not "expected an expression".
TEST(PythonLanguage, TextsWithoutAnExpressionFailAsInTheSandbox) {
  PythonLanguage python;
  for (std::string_view text : {"", " ", "\t\n", "\r", "\f", "# c", " # c\n", "#}\n# d", "\\\n",
                                "  \\\n  ", "(", ")", "\xC2\xA0", "\v"}) {
    auto analysis = python.parse_expression(text);
    auto sandboxed = sandbox::transform_expression(text);
    ASSERT_FALSE(analysis) << text;
    ASSERT_FALSE(sandboxed) << text;
    EXPECT_EQ(analysis.error(), sandboxed.error()) << text;
  }
  EXPECT_EQ(python.parse_expression("  # c").error(),
            "Parse error: expected an expression at byte range 5..5");
  EXPECT_TRUE(python.parse_expression("()"));
  EXPECT_TRUE(python.parse_expression("() # c"));
}

TEST(LineCursor, AgreesWithTheGrammarsLineColumn) {
  std::string text = "ab\r\n\xC3\xA9\xFF\n\n";
  for (int i = 0; i < 40; ++i) text += i % 7 == 0 ? "\xE2\x82\xAC\n" : "x{{ y }}";
  LineCursor cursor(text);
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (is_char_boundary(text, at)) offsets.push_back(at);
  }
  auto check = [&](std::size_t at) {
    grammar::LineColumn want = grammar::line_column(text, at);
    grammar::LineColumn got = cursor.at(at);
    EXPECT_EQ(got, want) << "offset " << at;
  };
  for (std::size_t at : offsets) check(at);                                  // forwards
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) check(*it);   // backwards
  for (std::size_t i = 0; i < offsets.size(); ++i) check(offsets[(i * 37) % offsets.size()]);
}

// ASCII words with no, one or several line feeds, the last of them anywhere
// in the word, reached in steps that skip several words at once.
TEST(LineCursor, CountsLineFeedsInsideAsciiWords) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += (i * 7919) % 5 < 2 ? '\n' : static_cast<char>('a' + i % 26);
  text += std::string(64, '\n') + std::string(64, 'z');
  for (std::size_t step : {1u, 3u, 8u, 17u, 64u}) {
    LineCursor cursor(text);
    for (std::size_t at = 0; at <= text.size(); at += step) {
      EXPECT_EQ(cursor.at(at), grammar::line_column(text, at)) << "offset " << at << " step " << step;
    }
  }
}

// Bytes one above a line feed (vertical tab) beside line feeds inside a
// word: only the feeds end lines.
TEST(LineCursor, TellsLineFeedsFromNeighbouringControlBytes) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += (i % 3 == 0) ? "\n\x0b" : (i % 3 == 1 ? "\x0b\n\x0b" : "a\x09\x0b");
  for (std::size_t step : {1u, 5u, 8u, 13u}) {
    LineCursor cursor(text);
    for (std::size_t at = 0; at <= text.size(); at += step) {
      EXPECT_EQ(cursor.at(at), grammar::line_column(text, at)) << "offset " << at << " step " << step;
    }
  }
}

// An ASCII text answered from its line starts: forwards, backwards, in
// jumps over many lines, on line feeds, after them and past the end.
TEST(LineCursor, AnswersAsciiTextsInEveryOrder) {
  std::string text = "\n\n";
  for (int i = 0; i < 200; ++i) {
    text += "<li class=\"row\">" + std::to_string(i) + "</li>" + std::string(i % 4, '\n');
    if (i % 9 == 0) text += std::string(300, 'a') + "\r\n";
  }
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at <= text.size() + 2; ++at) offsets.push_back(at);
  auto agree = [&](LineCursor& cursor, std::size_t at) {
    EXPECT_EQ(cursor.at(at), grammar::line_column(text, at)) << "offset " << at;
  };
  LineCursor forward(text);
  for (std::size_t at : offsets) agree(forward, at);
  LineCursor backward(text);
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) agree(backward, *it);
  LineCursor jumping(text);
  for (std::size_t i = 0; i < offsets.size(); ++i) agree(jumping, offsets[(i * 37) % offsets.size()]);
  for (std::string_view small : {"", "a", "\n", "ab\ncd"}) {
    LineCursor cursor(small);
    for (std::size_t at : {3u, 0u, 2u, 1u, 4u}) {
      EXPECT_EQ(cursor.at(at), grammar::line_column(small, at)) << small << " " << at;
    }
  }
}

TEST(ParseTemplate, MalformedTextNeverCrashes) {
  for (std::string text : {std::string("\xFF<div>\xC3"), std::string("<a b='\xE2\x82'>"),
                           std::string("{{ \xC3 }}"), std::string("<d-x d-y='<>\xF0</>'></d-x>"),
                           std::string("\0<p>\0</p>", 9)}) {
    auto tree = parse_template(text, TemplateLanguage::kAbsent, nullptr);
    if (!tree) parse_diagnostic_from_error(tree.error());
  }
}

// Whether every block of `root`'s records sits in `arena`: a parsed tree is
// released with its arena, without visiting its records.
class ArenaCheck {
 public:
  explicit ArenaCheck(const syntax_tree::Arena& arena) : arena_(arena) {}

  template <class T>
  void list(const syntax_tree::List<T>& items) {
    if (items.capacity() == 0) return;
    ++blocks_;
    if (!items.in_arena() || !arena_.owns(items.data())) ++outside_;
  }
  template <class Box>
  void box(const Box& value) {
    ++blocks_;
    if (!value.in_arena() || !arena_.owns(&*value)) ++outside_;
  }
  void reads(const syntax_tree::UsedVariables& reads) {
    // Its two lists are private; a non-empty set of reads has one of them.
    if (!reads.empty() && !arena_.owns(&reads[0])) ++outside_;
  }
  void start_tag(const syntax_tree::HtmlStartTag& tag) {
    list(tag.attrs);
    list(tag.comments);
    for (const syntax_tree::HtmlAttr& attr : tag.attrs) {
      list(attr.comments);
      list(attr.used_variables);
      if (attr.fill_data_pattern) {
        box(attr.fill_data_pattern);
        list(attr.fill_data_pattern->fields);
      }
    }
  }
  void tree(const syntax_tree::Template& root) {
    std::vector<const syntax_tree::Template*> pending{&root};
    while (!pending.empty()) {
      const syntax_tree::Template& level = *pending.back();
      pending.pop_back();
      list(level.elements);
      list(level.comments);
      list(level.slots);
      reads(level.used_variables);
      for (const syntax_tree::TemplateElement& element : level.elements) {
        if (const syntax_tree::Expr* expr = element.expr()) {
          box(std::get<1>(element.variant));
          list(expr->used_variables);
          list(expr->comments);
        } else if (const syntax_tree::Node* node = element.node()) {
          box(std::get<0>(element.variant));
          std::visit(
              [&](const auto& parts) {
                start_tag(parts.start_tag);
                reads(parts.used_variables);
                list(parts.introduced_variables);
                list(parts.comments);
                if constexpr (requires { parts.body; }) {
                  list(parts.end_tag.comments);
                  pending.push_back(&parts.body);
                }
              },
              node->variant);
        }
      }
    }
  }

  int blocks() const { return blocks_; }
  int outside() const { return outside_; }

 private:
  const syntax_tree::Arena& arena_;
  int blocks_ = 0;
  int outside_ = 0;
};

TEST(ParseTemplate, EveryRecordSitsInTheTreesArena) {
  const std::string text =
      "{# head #}<div class=\"a {{ b }}\" d-if=\"x\" title='{{ t|e }}'>\n"
      "  {{ row.name }}<!-- note --><d-Card :items=\"rows\">\n"
      "    <d-fill name=\"body\" data=\"{ a, b as c, **rest }\"><p>{{ a }} {{ b }}</p></d-fill>\n"
      "  </d-Card><d-slot name=\"footer\"></d-slot>\n"
      "  <ul><d-for each=\"item in items\"><li>{{ item }}</li></d-for></ul>\n"
      "  <img src=\"{{ src }}\"><br/><script>var x = 1;</script>\n"
      "</div>";
  auto tree = parse_template(text, TemplateLanguage::kAbsent, nullptr);
  ASSERT_TRUE(tree) << parse_diagnostic_from_error(tree.error()).message;
  ASSERT_NE(tree->text, nullptr);
  ArenaCheck check(tree->text->arena());
  check.tree(*tree);
  EXPECT_GT(check.blocks(), 30);
  EXPECT_EQ(check.outside(), 0);
  EXPECT_FALSE(tree->text->arena().holds_heap_records());
  // A copy is the heap's, and shares the text.
  syntax_tree::Template copy = *tree;
  EXPECT_FALSE(copy.elements.in_arena());
  EXPECT_EQ(copy, *tree);
  // The root lets its records go to the arena; the copy, which holds none
  // of them, is left as it is.
  syntax_tree::leave_to_arena(copy);
  EXPECT_EQ(copy.elements.size(), tree->elements.size());
  syntax_tree::leave_to_arena(*tree);
  EXPECT_TRUE(tree->elements.empty());
  EXPECT_TRUE(tree->comments.empty());
  EXPECT_FALSE(copy.elements.empty());
}

// A loop target repeated is refused at its second occurrence, whether the
// targets are few or many; distinct targets, however many, are accepted.
TEST(ParseTemplate, RepeatedLoopTargets) {
  auto targets = [](int count, int repeat_at) {
    std::string list;
    for (int i = 0; i < count; ++i) {
      list += (i == 0 ? "" : ", ") + (i == repeat_at ? std::string("t1") : "t" + std::to_string(i));
    }
    return "<d-for each=\"" + list + " in rows\">x</d-for>";
  };
  struct Case {
    int count, repeat_at;
  };
  for (Case c : {Case{3, 2}, Case{16, 15}, Case{17, 16}, Case{40, 39}, Case{40, 20}}) {
    auto tree = parse_template(targets(c.count, c.repeat_at), TemplateLanguage::kPython, nullptr);
    ASSERT_FALSE(tree) << c.count << " " << c.repeat_at;
    EXPECT_NE(parse_diagnostic_from_error(tree.error()).message.find(
                  "Cannot define variable 't1' more than once in a '<d-for>' clause"),
              std::string::npos)
        << c.count << " " << c.repeat_at;
  }
  for (int count : {1, 16, 17, 40}) {
    EXPECT_TRUE(parse_template(targets(count, -1), TemplateLanguage::kPython, nullptr)) << count;
  }
}

}  // namespace
}  // namespace dravo::template_parser
