/*
 * Runs the Python expression formatter over tables of source text, width budget and expected
 * output. The tables cover layout within a budget, where comments go, suppression comments, line
 * endings, refused input and texts that close the template parser's parentheses. Further tests
 * check that a second pass changes nothing, and that each quicker path agrees with the general
 * formatter or the module formatter on the same input: the wrapped-call layout, the flat one-line
 * text, the bracket scan and the piece layout. Random inputs come from fixed seeds, so every run
 * sees the same texts.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formatter/python_expression.h"
#include "formatter/python_formatter.h"
#include "python_syntax/parser.h"

namespace dravo::formatter {
namespace {

// One table row: the text to format, the line width it must fit, and the exact output expected
// with "\n" line endings.
struct Case {
  const char* source;
  size_t budget;
  const char* expected;
};

// Formats each row with "\n" as the document's line ending; the ASSERT leaves this helper at the
// first row that cannot be formatted, printing the formatter's message, while a wrong layout is
// reported and the loop goes on.
template <size_t N>
void expect_formats(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    auto result = format_python_expression(c.source, c.budget, "\n");
    ASSERT_TRUE(result.has_value()) << c.source << ": " << result.error().message;
    EXPECT_EQ(*result, c.expected) << c.source;
  }
}

TEST(FormatPythonExpressionTest, LaysOutWithinTheBudget) {
  // Spacing rules show here: "**" hugs two simple operands but not a call, a slice bound that is
  // not simple gets blanks around its colon, and an integer keeps the blank before ".real" so the
  // dot does not join the number.
  const Case cases[] = {
      {"a+b", 80, "a + b"},
      {"{'a':1, **b}", 80, "{'a': 1, **b}"},
      {"x if y else z", 80, "x if y else z"},
      {"lambda x,*y,z=1,**k:x", 80, "lambda x, *y, z=1, **k: x"},
      {"f(x for x in y if x)", 80, "f(x for x in y if x)"},
      {"a [ 1 : 2 , :: 3 ]", 80, "a[1:2, ::3]"},
      {"a[x+1:]", 80, "a[x + 1 :]"},
      {"a**b", 80, "a**b"},
      {"a**f(b)", 80, "a ** f(b)"},
      {"not  a", 80, "not a"},
      {"a is  not b", 80, "a is not b"},
      {"1 .real", 80, "1 .real"},
      {"-x", 80, "-x"},
      {"(a)", 80, "(a)"},
      {"(a, b)", 80, "(a, b)"},
      {"a, b", 80, "a, b"},
      {"'a'   \"b\"", 80, "'a' \"b\""},
      {"f'{x!r:>10}'", 80, "f'{x!r:>10}'"},
      {"(yield)", 80, "(yield)"},
      {"await  x", 80, "await x"},
      {"f(*a, **k)", 80, "f(*a, **k)"},
      // Broken over lines: the wrapper's parentheses stay, two spaces a level.
      {"aaaaaaa + bbbbbbbbbb + cccccccccc", 20, "(\n  aaaaaaa\n  + bbbbbbbbbb\n  + cccccccccc\n)"},
      {"foo(aaaaaaa, bbbbbbbbbb, cccccccccc)", 20, "foo(\n  aaaaaaa,\n  bbbbbbbbbb,\n  cccccccccc,\n)"},
      {"a if bbbbbbbbbbbbbbbbbbbb else cccccccccccccccccccccccc", 30,
       "(\n  a\n  if bbbbbbbbbbbbbbbbbbbb\n  else cccccccccccccccccccccccc\n)"},
      {"{'aaaaaaaaaa': bbbbbbbbbbbbbbb, 'cccccccccccc': [dddddddddd, eeeeeeeeeeee]}", 30,
       "{\n  'aaaaaaaaaa': bbbbbbbbbbbbbbb,\n  'cccccccccccc': [\n    dddddddddd,\n    eeeeeeeeeeee,\n  ],\n}"},
      {"[x for x in y]", 0, "[\n  x\n  for x in y\n]"},
      // A written trailing comma keeps a collection expanded.
      {"[1,2,]", 80, "[\n  1,\n  2,\n]"},
      {"f(a,)", 80, "f(\n  a,\n)"},
      // ... but not the comma of a one-element tuple.
      {"(1,)", 80, "(1,)"},
      // A budget of 0 still formats.
      {"a+b", 0, "(\n  a\n  + b\n)"},
  };
  // Rows after a failing one are not reached, because the helper stops at the first text that does
  // not format.
  expect_formats(cases);
}

TEST(FormatPythonExpressionTest, KeepsCommentsBetweenTheSameTokens) {
  // A trailing comment is written two blanks after its token with one blank after "#"; an own-line
  // comment keeps its own line inside the indented items.
  const Case cases[] = {
      {"a  # c", 80, "a  # c"},
      {"a #c", 80, "a  # c"},
      {"# lead\na", 80, "# lead\na"},
      {"foo(a,  # c\nb)", 80, "foo(\n  a,  # c\n  b,\n)"},
      // No trailing comma between a comment and the token it follows.
      {"foo(a  # c\n)", 80, "foo(\n  a  # c\n)"},
      {"[\n  a,\n  # own\n  b\n]", 80, "[\n  a,\n  # own\n  b,\n]"},
      {"(None for a in b  # c\n)", 80, "(\n  None\n  for a in b  # c\n)"},
      {"foo(a  # c\n, b)", 80, "foo(\n  a  # c\n  ,\n  b,\n)"},
  };
  expect_formats(cases);
}

TEST(FormatPythonExpressionTest, SuppressionCommentLeavesTheTextAlone) {
  // The whole source, trailing line feed included, must come back byte for byte even at budget 0,
  // which would otherwise break the call.
  const std::string source = "foo( a,b )  # fmt: skip\n";
  auto result = format_python_expression(source, 0, "\n");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, source);
  EXPECT_TRUE(has_python_suppression_comment(source));
  EXPECT_TRUE(has_python_suppression_comment("[a,  # fmt: off\n b]"));
  EXPECT_FALSE(has_python_suppression_comment("a  # fmt: nope"));
  EXPECT_FALSE(has_python_suppression_comment("a +  # fmt: skip"));  // does not parse
}

TEST(FormatPythonExpressionTest, LineBreaksOfTheDocumentBecomeLineFeeds) {
  // The argument names the document's line ending, yet the expected text uses "\n" only, and the
  // "\r\n" written inside the source becomes an ordinary break too.
  for (const char* newline : {"\r\n", "\r"}) {
    auto result = format_python_expression("foo(aaaaaaa,\r\n bbbbbbbbbb, cccccccccc)", 20, newline);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(*result, "foo(\n  aaaaaaa,\n  bbbbbbbbbb,\n  cccccccccc,\n)");
  }
}

TEST(FormatPythonExpressionTest, RefusesTextThatIsNotAnExpression) {
  // The texts are an incomplete operator, empty text, an assignment, two expressions on two lines,
  // a comment alone, an unopened and an unclosed bracket; each must be refused as a verification
  // error with no range, a fixed message prefix and a byte range quoted in the message.
  for (const char* source : {"a +", "", "x = 1", "a\n  b", "# only a comment\n", "a)+", "(a"}) {
    auto result = format_python_expression(source, 80, "\n");
    ASSERT_FALSE(result.has_value()) << source;
    EXPECT_EQ(result.error().kind, FormatErrorKind::Verification);
    EXPECT_FALSE(result.error().range.has_value());
    EXPECT_TRUE(result.error().message.starts_with(
        "Dravo accepted a Python expression that the formatter provider rejected: "))
        << result.error().message;
    EXPECT_NE(result.error().message.find(" at byte range "), std::string::npos);
  }
}

// "a)+(b" parses only when the parentheses that the template parser adds
// pair with its own brackets: it has no layout of its own, and is left as
// written, like an expression holding a suppression comment.
TEST(FormatPythonExpressionTest, TextClosingTheParsersParenthesesIsLeftAsWritten) {
  // Each text must be recognised as closing the wrapper and as left alone, then come back
  // unchanged at both budgets; the "\r\n" argument is not applied to it either.
  for (const char* source : {"a)+(b", " +a)+aliiiiniik, niik,  inae( ", "f)(x", ")(", "a) or (b # c\n",
                             "a)[0](", "a) + (b,\n  c ", "x) if (y) else (z"}) {
    EXPECT_TRUE(closes_template_wrapper(source)) << source;
    EXPECT_TRUE(leaves_python_expression_as_written(source)) << source;
    for (size_t budget : {0, 80}) {
      auto result = format_python_expression(source, budget, "\r\n");
      ASSERT_TRUE(result.has_value()) << source << ": " << result.error().message;
      EXPECT_EQ(*result, source);
    }
  }
}

// Brackets in strings and comments are no brackets; the fields of an f- or
// t-string hold real ones.
TEST(ClosesTemplateWrapperTest, CountsOnlyTheBracketTokens) {
  // Each row pairs a text with whether its bracket tokens close more than they open; brackets
  // inside quotes or comments must not count.
  const std::pair<const char*, bool> cases[] = {
      {"a + b", false},
      {"(a) + (b)", false},
      {"f(x)[0]", false},
      {"')' + (b)", false},
      {"\")(\"", false},
      {"'''a\n)'''", false},
      {"r'\\' + x", false},
      {"'\\')' + x", false},
      {"[a,  # )(\n b]", false},
      {"# )(\nx", false},
      {"x := 1", false},
      {"", false},
      {"# only ) a comment", false},
      {"a +", false},
      {"a)+", false},
      {"')' ) + ( b", true},
      {"f'{a}') + (b", true},
      {"f'{(a)}'", false},
      {"t'{x}') + (y", true},
      {"a) + (b  # (", true},
      {"a] + [b", false},  // the brackets do not pair with the parentheses
  };
  // An unmatched flag prints the text that was misread.
  for (const auto& [text, closes] : cases) EXPECT_EQ(closes_template_wrapper(text), closes) << text;
}

// The quick scan never misses a text that closes the parser's parentheses:
// compared over generated texts with the tokens of the parser's own reading.
TEST(ClosesTemplateWrapperTest, TheQuickScanMissesNoClosingText) {
  // Operands hold brackets in strings, comments and f-string fields; joins
  // close the parser's "(" and open another, or join as an operator.
  const std::vector<std::string> operands = {
      "a", "')'", "\"(\"", "'''\n)'''", "f'{a}'", "f'{(a)}'", "f'{a!r:>{w}}'", "rb')'",
      "[a,  # )\n b]", "(a)", "x[0]", "'\\')'", "t'{x}'", "f'{\"(\"}'", "f'{'('}'", "{'(': 1}", ""};
  // Joins such as ") + (" close the wrapper's parenthesis and open a new one; " + " and "[0] + "
  // only extend the operand.
  const std::vector<std::string> joins = {") + (", ")(", ") or (", " ) , ( ", "\n)(\n", " + ",
                                          "[0] + ", " # )\n) + ("};
  // A fixed seed makes the generated texts the same on every run.
  std::mt19937 random(46);
  size_t closing = 0;
  // Each round builds one operand followed by zero to three join-and-operand pairs, since random()
  // % 4 picks the count.
  for (int round = 0; round < 3000; ++round) {
    std::string text = operands[random() % operands.size()];
    for (size_t i = random() % 4; i > 0; --i) {
      text += joins[random() % joins.size()];
      text += operands[random() % operands.size()];
    }
    bool closes = false;
    // The reference reading wraps the text exactly as the template parser does, with "(" and a
    // line feed before it and a line feed and ")" after it.
    if (auto parsed = python_syntax::parse_expression("(\n" + text + "\n)")) {
      int depth = 0;
      for (const auto& token : parsed->tokens) {
        // Tokens outside the byte span of the text, from 2 to 2 + size, belong to the wrapper's
        // own parentheses and are skipped.
        if (token.range.start < 2 || token.range.end > 2 + text.size() ||
            token.kind != python_syntax::TokenKind::kOperator) {
          continue;
        }
        const auto op = token.op;
        using python_syntax::Op;
        if (op == Op::kLParen || op == Op::kLSquare || op == Op::kLBrace) ++depth;
        // Any closing bracket that takes the depth below zero closes a bracket the text never
        // opened.
        if ((op == Op::kRParen || op == Op::kRSquare || op == Op::kRBrace) && --depth < 0) closes = true;
      }
    }
    closing += closes;
    // The quick scan may answer true for texts that do not close, but it must never answer false
    // for one that does; the full check must agree exactly.
    if (closes) EXPECT_TRUE(may_close_template_wrapper(text)) << text;
    EXPECT_EQ(closes_template_wrapper(text), closes) << text;
  }
  // At least 100 of the 3000 texts must close, so the comparison above is not run on a pool of
  // non-closing texts only.
  EXPECT_GT(closing, 100u);
}

TEST(FormatPythonExpressionTest, MultiLineStringsChangedByReindentationAreRefused) {
  // Removing the common indentation would change the string's value.
  auto result = format_python_expression("foo(aaaa, '''x\n      y''')", 5, "\n");
  ASSERT_FALSE(result.has_value());
  // The refusal is recognised by its message alone.
  EXPECT_EQ(result.error().message, "Python expression provider changed the expression syntax tree");
}

TEST(FormatPythonExpressionTest, FormattingIsIdempotent) {
  // Each source is formatted at widths 0, 10, 30 and 100, and the result formatted again at the
  // same width must not change.
  const char* sources[] = {
      "aaaaaaa + bbbbbbbbbb * (cccccccccc - dddd) + eeee",
      "id(self), _thread.get_ident()",
      "_rebuild_exc, (self.exc, self.tb)",
      "{k: v for k, v in items.items() if k not in skipped and v is not None}",
      "foo(a)(b)(c)[d].e.f(g=h, *i, **j)",
      "x if aaaaaaaaaaaa else (yyyyyyyyyyyy if bbbbbbbbbbbbbb else zzzzzzzzzzzzz)",
      "[\n  a,  # one\n  # two\n  b,\n]",
      "lambda: (yield)",
  };
  for (const char* source : sources) {
    for (size_t budget : {0, 10, 30, 100}) {
      auto once = format_python_expression(source, budget, "\n");
      ASSERT_TRUE(once.has_value()) << source << ": " << once.error().message;
      auto twice = format_python_expression(*once, budget, "\n");
      ASSERT_TRUE(twice.has_value()) << *once << ": " << twice.error().message;
      EXPECT_EQ(*twice, *once) << source << " at " << budget;
    }
  }
}

TEST(PythonCommentsTest, CollectsTextNeighboursAndLine) {
  // The text holds a leading comment, a trailing comment after a comma with extra blanks, and an
  // own-line comment before "b".
  const std::string text = "# lead\nf(a,  #  c1  \n  # c2\n  b)";
  auto parsed = python_syntax::parse_expression(text);
  ASSERT_TRUE(parsed.has_value());
  const auto comments = collect_expression_comments(text, parsed->tokens);
  ASSERT_EQ(comments.size(), 3u);
  // The expected rows give each comment's text without "#" and the blanks around it, the
  // significant token before it (none for the leading comment), the one after it, and whether it
  // shares a line with the token before.
  EXPECT_EQ(comments[0], (PythonComment{"lead", std::nullopt, "NAME:f", false}));
  EXPECT_EQ(comments[1], (PythonComment{"c1", "OP:,", "NAME:b", true}));
  EXPECT_EQ(comments[2], (PythonComment{"c2", "OP:,", "NAME:b", false}));
  // A comment moved across a token is a different comment.
  const std::string moved = "# lead\nf(a  #  c1\n,  # c2\n  b)";
  auto reparsed = python_syntax::parse_expression(moved);
  ASSERT_TRUE(reparsed.has_value());
  EXPECT_FALSE(python_comments_equal(comments, collect_expression_comments(moved, reparsed->tokens)));
}

TEST(ReindentProviderOutputTest, RemovesCommonIndentation) {
  // Leading and trailing blank lines go, the common indentation of four blanks is removed, and the
  // blank line between "b" and "c" stays.
  EXPECT_EQ(reindent_provider_output("\n\n    a\n      b\n\n    c\n\n"), "a\n  b\n\nc");
  // Both "\r\n" and a lone "\r" count as line breaks and come out as "\n".
  EXPECT_EQ(reindent_provider_output("\r\n  a\r  b\r\n"), "a\nb");
  // Indentation is counted in bytes: one line has two blanks and the other one blank before a
  // non-ASCII byte, so one byte is removed from each.
  EXPECT_EQ(reindent_provider_output("  a\n \xC3\xA9"), " a\n\xC3\xA9");
  EXPECT_EQ(reindent_provider_output(" \t a b "), "a b ");
  // Text made only of blanks comes back unchanged, while text made only of line breaks becomes
  // empty.
  EXPECT_EQ(reindent_provider_output("   "), "   ");
  EXPECT_EQ(reindent_provider_output(""), "");
  EXPECT_EQ(reindent_provider_output("\n\n"), "");
  // Tabs count as indentation bytes; other whitespace at the ends stays.
  EXPECT_EQ(reindent_provider_output("\t a\n\t b "), "a\nb ");
}

TEST(SuppressionCommentTest, Classification) {
  struct Row {
    const char* comment;
    bool directive;
  };
  // Only "fmt: off", "fmt: on", "fmt: skip", "yapf: disable" and "yapf: enable" count; blanks
  // after "#" and after the colon are optional, and case and the exact command word matter.
  const Row rows[] = {
      {"# fmt: off", true}, {"#fmt: on", true},     {"# fmt:skip", true},  {"#  fmt: skip  ", true},
      {"# yapf: disable", true}, {"# yapf: enable", true}, {"# fmt: offf", false},
      {"# FMT: off", false}, {"# yapf: off", false}, {"# note", false},
  };
  for (const Row& row : rows) EXPECT_EQ(is_suppression_comment(row.comment), row.directive) << row.comment;
}

TEST(FormatWrappedExpressionTest, LaysOutTheCallAsItsModuleReadsIt) {
  const char* sources[] = {
      "a+b",  "(a)",  "((a , b))",  "(x for x in y)",  "[1,2,3]",  "f(a)(b)[c]",
      "{'k': [1, 2], **rest}",  "x if y else z",  "lambda q: q.total",  "(a := 1)",
      "not  a or b and c",  "\n    row.label\n  ",  "a +\\\n b",  "'x' 'y'",
      "items[i].value.strip().lower().replace('a', 'b').split(',')[0]",
  };
  // For every width, line ending and source, the wrapped-call layout must equal what the module
  // formatter prints for the text "x((" newline source newline "))" newline.
  for (size_t width : {6, 40, 100}) {
    for (const char* newline : {"\n", "\r\n"}) {
      PythonFormatOptions options;
      options.line_width = width;
      options.line_ending = newline;
      for (const char* source : sources) {
        auto parsed = parse_expression_leniently(source);
        ASSERT_TRUE(parsed.has_value()) << source;
        const std::string module = std::string("x((") + newline + source + newline + "))" + newline;
        auto expected = format_python_module(module, options);
        ASSERT_TRUE(expected.has_value()) << source;
        EXPECT_EQ(format_wrapped_expression(source, *parsed, options), *expected) << source << " " << width;
      }
    }
  }
}

TEST(FormatWrappedExpressionTest, LeavesOtherReadingsToTheModule) {
  // A bare tuple, a one-element bare tuple, a trailing comment, a leading comment and a 200-byte
  // name each fall outside what the wrapped-call path handles; 200 bytes is past its 160-byte
  // limit.
  const std::string sources[] = {"a, b", "a,", "x  # note", "#c\nx", std::string(200, 'a')};
  for (const std::string& source : sources) {
    auto parsed = parse_expression_leniently(source);
    ASSERT_TRUE(parsed.has_value()) << source;
    EXPECT_EQ(format_wrapped_expression(source, *parsed, PythonFormatOptions{}), std::nullopt) << source;
  }
}

// The one-line text is what the module of the call prints when the line
// just fits: the expression formatter hands such text back as written.
TEST(FlatExpressionTextTest, IsTheLayoutOfALineThatFits) {
  const char* sources[] = {
      "a",  "a.b.c",  "1 .real",  "(1).real",  "'s'",  "'a' \"b\"",  "f'{x!r:>10}'",  "b'raw'",
      "...",  "None",  "f()",  "f(a, b=1, *c, **d)",  "f(x for x in y if x)",  "f((a))",
      "f((x for x in y))",  "a[1]",  "a[1, 2]",  "a[1,]",  "a[1:2]",  "a[::3]",  "a[x + 1 :]",
      "a[:, 1]",  "-x",  "~x",  "not x",  "a + b * c",  "(a + b) * c",  "a ** b",  "a ** f(b)",
      "a ** b ** c",  "a // b % c @ d - e / f",  "+x",  "a | b ^ c & d << e >> f",  "a and b or c",
      "a < b <= c == d != e > f >= g",  "a is not b",  "a not in b",  "x if y else z",
      "(a := 1)",  "[]",  "[1, 2]",  "{}",  "{1, 2}",  "{'k': v, **rest}",  "()",  "(a,)",
      "(a, b)",  "[x for x in y]",  "{x for x in y}",  "{k: v for k, v in y.items() if k}",
      "(x for x in y for z in x if z)",  "((a))",  "((a, b))",  "[(a), ((b))]",
      "values.get('t1', '')",  "cell.value if cell else ''",
      "(None for row, total in zip(a, b) if row.visible)",
  };
  // Each source must have flat text, and the module formatter must print exactly that text inside
  // "x((" and "))" when the line just fits.
  for (const char* source : sources) {
    auto parsed = parse_expression_leniently(source);
    ASSERT_TRUE(parsed.has_value()) << source;
    const auto flat = flat_expression_text(source, parsed->expression);
    ASSERT_TRUE(flat.has_value()) << source;
    PythonFormatOptions options;
    // "x((" and "))" add five characters: for "a" the width is 6 and "x((a))" is exactly 6
    // characters long.
    options.line_width = flat->size() + 5;
    auto printed = format_python_module(std::string("x((\n") + source + "\n))\n", options);
    ASSERT_TRUE(printed.has_value()) << source;
    EXPECT_EQ(*printed, "x((" + *flat + "))\n") << source;
  }
}

TEST(FlatExpressionTextTest, LeavesOtherConstructsToTheFormatter) {
  // Lambdas, a written trailing comma that keeps brackets expanded, a second colon without a step,
  // an async comprehension, a string over two lines, yield and await have no flat text here.
  const char* sources[] = {
      "lambda q: q",  "[1, 2,]",  "f(a,)",  "{1: 2,}",  "(a, b,)",  "a[1, 2,]",  "a[1:2:]",
      "[x async for x in y]",  "'''a\nb'''",  "(yield)",  "await x",
  };
  for (const char* source : sources) {
    auto parsed = parse_expression_leniently(source);
    ASSERT_TRUE(parsed.has_value()) << source;
    EXPECT_EQ(flat_expression_text(source, parsed->expression), std::nullopt) << source;
  }
}

TEST(FormatPythonModuleTest, WritesTheLineEndingAndDropsSemicolons) {
  PythonFormatOptions options;
  options.line_ending = "\r\n";
  // The semicolon is dropped, each statement gets its own line, the trailing comment is kept, and
  // every "\n" is then written as "\r\n".
  auto out = format_python_module("a+b; c\n# tail\n", options);
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_EQ(*out, "a + b\r\nc\r\n# tail\r\n");
}

TEST(FormatPythonModuleTest, TallestTreesTheParserAcceptsStillFormat) {
  std::string chain = "a";
  // 990 repetitions of ".b" make a very deep attribute tree; an attribute chain offers no break
  // points, so it must come back unchanged even though it is far wider than 80.
  for (int i = 0; i < 990; ++i) chain += ".b";
  auto result = format_python_expression(chain, 80, "\n");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*result, chain);
}

TEST(FormatPythonExpressionTest, IndentationBeforeTheFirstLineIsNotAnError) {
  // Indentation before the first line, blanks at the end, and the indentation of a closing bracket
  // line are dropped rather than refused.
  const Case cases[] = {
      {"  foo( a,b )  ", 80, "foo(a, b)"},
      {"\n    a+b\n", 80, "a + b"},
      {"\n  # c\n  a\n", 80, "# c\na"},
      {"\n  (\n    aaaa\n    + bbbb\n  )\n", 4, "(\n  aaaa\n  + bbbb\n)"},
      // The value of a block-form template expression ends with the
      // indentation of its closing braces.
      {"[\n      aaa,\n      bbb,\n    ]\n  ", 80, "[\n  aaa,\n  bbb,\n]"},
      {"a\r\n\t", 80, "a"},
  };
  expect_formats(cases);
  // Only indentation is forgiven: two expressions on two lines are still an
  // error.
  EXPECT_FALSE(format_python_expression("a\n  b", 80, "\n").has_value());
}

// The template parser reads an expression between parentheses of its own,
// so an operand may continue on the next line, indented or not, also after
// a comment, and an assignment expression needs no parentheses. Each such
// expression is laid out like any other, and a comment after an operand
// stays after it.
TEST(FormatPythonExpressionTest, FormatsWhatTheTemplateParserReads) {
  // When a trailing comment ends the text, the expected output breaks before each operator at
  // column zero and adds no parentheses; inside written parentheses the parts are indented
  // instead.
  const Case cases[] = {
      {"a\n+ b", 80, "a + b"},
      {"  a\n  + b", 80, "a + b"},
      {"x := 1", 80, "x := 1"},
      {" n := len(xs) ", 80, "n := len(xs)"},
      {"x  # c\n if y else z", 80, "(\n  x  # c\n  if y\n  else z\n)"},
      {"a + b  # c\n", 80, "a\n+ b  # c"},
      {"price * quantity  # subtotal\n", 80, "price\n* quantity  # subtotal"},
      {"total > limit  # over?\n", 80, "total\n> limit  # over?"},
      {"a and b  # c\n", 80, "a\nand b  # c"},
      {"a if b else c  # d\n", 80, "a\nif b\nelse c  # d"},
      {"(a + b  # c\n)", 80, "(\n  a\n  + b  # c\n)"},
  };
  expect_formats(cases);
}

// The width read off an expression's tree only spares formatter calls:
// laid out as a piece, an expression comes out as the rule says whatever
// it is written like, at every place and width, from a fixed seed.
TEST(LayOutPythonExpressionTest, AgreesWithTheFormattersOwnOneLineLayout) {
  const char* sources[] = {
      "f(a)",  "a or b",  "row.name[0]",  "post.published.isoformat()",
      "format_price(item.price, currency=current_currency, locale=current_locale)",
      "f(\n  a,\n  b\n)",  "f(a,)",  "[1,  2,   3]",  "{'k': v,  'w': x}",  "a, b",  "*rest",
      "x  # note\n",  "a if b else c",  "(a\n + b)",  "'s' 'long string literal here' 'and more'",
      "lambda q: q + 1",  "[x for x in items if x.visible and x.name.startswith(prefix)]",
      "a + \\\n b",
  };
  // A fixed seed picks, for each of the 12 rounds, a starting column of 0 to 100, 0 to 11
  // characters of surrounding text, and a fallback width of 0 to 99.
  std::mt19937 rng(52);
  for (const char* source : sources) {
    for (int round = 0; round < 12; ++round) {
      const PieceIndent at(rng() % 101);
      const size_t around = rng() % 12;
      const size_t broken = rng() % 100;
      PythonFormatMemo memo;
      auto laid_out = lay_out_python_expression(source, at, around, broken, "\n");
      auto one_line = format_python_expression(source, kUnboundedWidth, "\n");
      // The piece layout and the unbounded one-line format must agree on whether the source can be
      // formatted at all.
      ASSERT_EQ(laid_out.has_value(), one_line.has_value()) << source;
      if (!one_line) continue;
      // The expected result is the one-line layout when it fits at that column with the
      // surrounding text, and otherwise a fresh format at the fallback width.
      auto expected = at.fits_laid_out(*one_line, around)
                          ? one_line
                          : format_python_expression(source, broken, "\n");
      ASSERT_TRUE(expected.has_value()) << source;
      EXPECT_EQ(*laid_out, *expected) << source << " at " << at.column() << " + " << around;
    }
  }
}

}  // namespace
}  // namespace dravo::formatter
