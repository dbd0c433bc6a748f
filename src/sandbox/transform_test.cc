/*
 * Tests of the sandbox entry points. They check the name and comment records of
 * transform_expression, with byte offsets into the source itself and 1-based lines and columns.
 * They check that analyze_expression and sandbox_source agree with the rewritten tree, on both
 * results and failure messages, and that write_sandbox_source can reuse one buffer. The helpers
 * shift_byte_ranges, parse_python_expression and LineIndex are tested directly. Several tests
 * compare two entry points source by source instead of fixed text, so a change to one path shows
 * up as a mismatch.
 */
#include "sandbox/transform.h"

#include <gtest/gtest.h>

#include "python_syntax/generator.h"
#include "sandbox/line_index.h"
#include "sandbox/parse.h"

namespace dravo::sandbox {
namespace {

// Fields in NameRecord order: content, start_index, end_index, then line_col as {line, column}.
NameRecord record(std::string content, uint32_t start, uint32_t end, uint32_t line,
                  uint32_t column) {
  return {std::move(content), start, end, {line, column}};
}

// A failure is reported without stopping the test, and an empty output is returned so the later
// comparisons fail instead of reading a missing value.
TransformOutput transform_ok(std::string_view source) {
  auto out = transform_expression(source);
  EXPECT_TRUE(out.has_value()) << source << ": " << out.error();
  return out ? std::move(*out) : TransformOutput{};
}

TEST(TransformExpression, RecordsNamesAndCommentsAcrossLines) {
  TransformOutput out = transform_ok("a +\n  b  # total");
  EXPECT_EQ(out.variable_references,
            (std::vector<NameRecord>{record("a", 0, 1, 1, 1), record("b", 6, 7, 2, 3)}));
  ASSERT_EQ(out.comments.size(), 1u);
  EXPECT_EQ(out.comments[0].token, record("# total", 9, 16, 2, 6));
  EXPECT_EQ(out.comments[0].value, record(" total", 10, 16, 2, 7));
}

TEST(TransformExpression, CommentOnTheLastLineEndsAtTheEndOfTheSource) {
  // "é" is two bytes, so the source is 6 bytes and the comment must end there, before the
  // wrapper's closing "\n)".
  const std::string source = "x  #é";
  TransformOutput out = transform_ok(source);
  ASSERT_EQ(out.comments.size(), 1u);
  EXPECT_EQ(out.comments[0].token.end_index, source.size());
  EXPECT_EQ(out.comments[0].value.content, "é");
}

TEST(TransformExpression, CommentsComeFromTheTokenizer) {
  // "#" inside strings is no comment, also after an escaped quote, in a
  // triple-quoted string and inside nested f-string quotes.
  struct Case {
    std::string source;
    std::vector<std::string> comments;
  };
  const Case cases[] = {
      {"'a#b' + c  # n", {" n"}},
      {"'it\\'s#' + c #1", {"1"}},
      {"'''a\n#b''' # c\r\n+ d #e", {" c", "e"}},
      {"f'{\"#\"}' + f\"{'#'}\"  # x", {" x"}},
      // Nested quotes of the same kind: a scan for quotes alone would end
      // the string at the inner quote and take "#'}'..." for a comment.
      {"f'{'#'}' + x  # real", {" real"}},
      {"f'{a  # inside\n}'", {" inside"}},
      {"# first\nx\n# last", {" first", " last"}},
  };
  // Each comment's token must be "#" plus its value, start one byte before it, and match its own
  // slice of the source, which checks the unwrapped offsets.
  for (const Case& c : cases) {
    TransformOutput out = transform_ok(c.source);
    std::vector<std::string> got;
    for (const CommentRecord& comment : out.comments) {
      EXPECT_EQ(comment.token.content, "#" + comment.value.content);
      EXPECT_EQ(comment.token.start_index + 1, comment.value.start_index);
      EXPECT_EQ(c.source.substr(comment.token.start_index,
                                comment.token.end_index - comment.token.start_index),
                comment.token.content);
      got.push_back(comment.value.content);
    }
    EXPECT_EQ(got, c.comments) << c.source;
  }
}

TEST(TransformExpression, RecordsKeepTheNameAsWritten) {
  // "ﬁ" (U+FB01) normalises to "fi": the call gets the identifier, the
  // record the written text.
  auto out = transform_expression("\xEF\xAC\x81x + 1");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->variable_references, (std::vector<NameRecord>{record("\xEF\xAC\x81x", 0, 4, 1, 1)}));
  EXPECT_EQ(python_syntax::generate_source(out->expression),
            "variable(context, source, (0, 4), 'fix') + 1");
}

TEST(TransformExpression, AssignedNamesAndReadsAreSortedAndNotDeduplicated) {
  // x starts at byte 5 and z at 19. The three reads of y are all kept, sorted by start offset.
  TransformOutput out = transform_ok("[y, (x := 1) + y, (z := y)]");
  EXPECT_EQ(out.assigned_names,
            (std::vector<NameRecord>{record("x", 5, 6, 1, 6), record("z", 19, 20, 1, 20)}));
  EXPECT_EQ(out.variable_references,
            (std::vector<NameRecord>{record("y", 1, 2, 1, 2), record("y", 15, 16, 1, 16),
                                     record("y", 24, 25, 1, 25)}));
}

TEST(TransformExpression, BoundNamesAreNeitherRewrittenNorRecorded) {
  // The comprehension's x and the lambda's parameters are bound, so they are not recorded. The
  // default d and the free names y and f are read, and so is the iterable x. Sorted by offset this
  // gives y (5), x (16), d, f.
  TransformOutput out = transform_ok("[x + y for x in x if x] + (lambda a, *b, c=d, **e: a + b + c + e + f)");
  std::vector<std::string> names;
  for (const NameRecord& r : out.variable_references) names.push_back(r.content);
  // The first iterable reads the enclosing x.
  EXPECT_EQ(names, (std::vector<std::string>{"y", "x", "d", "f"}));
}

TEST(TransformExpression, ColumnsCountCharactersAndLinesAnyBreak) {
  TransformOutput out = transform_ok("'éé' + a +\r\nb +\rc");
  EXPECT_EQ(out.variable_references,
            (std::vector<NameRecord>{record("a", 9, 10, 1, 8), record("b", 14, 15, 2, 1),
                                     record("c", 18, 19, 3, 1)}));
}

TEST(TransformExpression, SourcesWithoutAnExpressionAreParseErrors) {
  // Each source leaves only the wrapper, which parses as an empty tuple spanning it all and is
  // refused. The range is empty, so the message carries no quoted slice.
  for (std::string_view source : {"", "  ", "# only a comment", "\n\n"}) {
    auto out = transform_expression(source);
    ASSERT_FALSE(out) << source;
    EXPECT_EQ(out.error().rfind("Parse error: ", 0), 0u) << out.error();
    EXPECT_EQ(out.error().find(": '"), std::string::npos) << out.error();
  }
  // A written "()" does not span the wrapper, so it is accepted.
  EXPECT_TRUE(transform_expression("()"));
}

TEST(AnalyzeExpression, FindsWhatTheRewriteFinds) {
  // Names, comments and the failure that wins must agree with the rewrite,
  // in the same order, for every kind the rewriter handles.
  const std::string_view sources[] = {
      "a.b[c](d, *e, k=f) + g[1:h:]  # c",
      "(x := y) and [z for z, w in v if z > w] or {k: q for k in r}",
      "lambda p, *a, q=1, **k: p + a + q + k + s",
      "f'{a!r:{b}>{c}} {d=}' + t'{e} x {f:>{g}}'",
      "{**m, 'k': (n := 1)}",
      "[await a for b in c]",
      "[x async for x in y]",
      "(a.b := 1) + (c := 2)",
      "[x for x in y if (x := 1)]",
      "lambda context: 1",
      "[1 for a.b in c]",
      "(yield a) + (await b)",
      "not (a if b else c) is d",
      "a +",
      "",
  };
  // analyze_expression may read a simple source without a tree. Either way, its success, error
  // text and every record list must match the rewrite's.
  for (std::string_view source : sources) {
    auto rewritten = transform_expression(source);
    auto analyzed = analyze_expression(source);
    ASSERT_EQ(rewritten.has_value(), analyzed.has_value()) << source;
    if (!rewritten) {
      EXPECT_EQ(rewritten.error(), analyzed.error()) << source;
      continue;
    }
    EXPECT_EQ(rewritten->variable_references, analyzed->variable_references) << source;
    EXPECT_EQ(rewritten->assigned_names, analyzed->assigned_names) << source;
    EXPECT_EQ(rewritten->comments, analyzed->comments) << source;
  }
}

TEST(SandboxSource, WritesWhatTheRewrittenTreeGenerates) {
  // sandbox_source writes the helper calls straight from the parsed tree;
  // the text and the failure must be those of the rewritten tree.
  const std::string_view sources[] = {
      "a.b[c](d, *e, k=f) + g[1:h:, ::2]  # c",
      "f(k=1, *a) + g(*a, k=1, *b, **c, m=2)",
      "(f)(x)(y=1) + (lambda: 1)()",
      "(x := y) and [z for z, w in v if z > w] or {k: q for k in r for q in k}",
      "[x for x in x if x] + [(x, y) for x in a for y in x]",
      "lambda p, /, *a, q=1, **k: p + a + q + k + s",
      "(lambda x=x: x) if (lambda: y) else lambda *, z=z: z",
      "f'{a!r:{b}>{c}} {d=} {e=:>3} {{}}' 'plain {' + t'{e} x {f:>{g}} {h=}'",
      "{**m, 'k': (n := 1), \"q\": b'x', 2: u'y'}",
      "a[*b] + a[()] + a[1:] + a[:, 1] + a[b,]",
      "1 .real + -x ** -y + (not a) + (a, *b)",
      "[await a for b in c]",
      "[x async for x in y]",
      "(a.b := 1) + (c := 2)",
      "[x for x in y if (x := 1)]",
      "lambda a: (a := 1)",
      "lambda context: 1",
      "[1 for a.b in c]",
      "[1 for variable in c]",
      "(yield a) + (await b)",
  };
  // sandbox_source writes helper calls straight from the parsed tree and runs the transformer only
  // when that write is refused. Its text must equal the generated rewritten tree, and its failures
  // the rewrite's messages.
  for (std::string_view source : sources) {
    auto written = sandbox_source(source);
    auto rewritten = transform_expression(source);
    ASSERT_EQ(written.has_value(), rewritten.has_value()) << source;
    if (!written) {
      EXPECT_EQ(written.error(), rewritten.error()) << source;
      continue;
    }
    EXPECT_EQ(*written, python_syntax::generate_source(rewritten->expression)) << source;
  }
}

TEST(SandboxSource, OneBufferServesSourcesInTurn) {
  // As safe_eval calls it: each result replaces the last; a failure leaves
  // nothing behind, and the next source is unaffected by it.
  std::string out = "stale";
  // Successes and failures alternate, starting from "stale" content. A success must replace the
  // buffer, and a failure must leave it empty.
  const std::string_view sources[] = {"a + b", "(", "x[1]  # c", "", "lambda: y", "f("};
  for (std::string_view source : sources) {
    auto written = write_sandbox_source(source, out);
    auto alone = sandbox_source(source);
    ASSERT_EQ(written.has_value(), alone.has_value()) << source;
    if (written) {
      EXPECT_EQ(out, *alone) << source;
    } else {
      EXPECT_EQ(written.error(), alone.error()) << source;
      EXPECT_EQ(out, "") << source;
    }
  }
}

TEST(ShiftByteRanges, RewritesEveryRangeIntoTheInnerText) {
  struct Case {
    std::string message;
    uint32_t prefix;
    std::string expected;
  };
  const std::string inner = "ab é";
  // The prefix is subtracted from both ends. 2..4 becomes 0..2, with the slice 'ab' of the inner
  // text. A range reaching before the prefix is clamped, so 0..1 becomes 0..0, and an empty range
  // gets no slice. A range past the 5-byte inner text, or one that splits "é", also gets no slice.
  // A number that overflows counts as 0, and text not of the form "byte range S..E" is left as it
  // is.
  const Case cases[] = {
      {"bad at byte range 2..4", 2, "bad at byte range 0..2: 'ab'"},
      {"bad at byte range 0..1", 2, "bad at byte range 0..0"},
      {"bad at byte range 7..9", 2, "bad at byte range 5..7"},       // past the inner text
      {"bad at byte range 5..6", 2, "bad at byte range 3..4"},       // inside "é"
      {"bad at byte range 5..7", 2, "bad at byte range 3..5: 'é'"},
      {"byte range 2..3 and byte range 3..4", 2,
       "byte range 0..1: 'a' and byte range 1..2: 'b'"},
      {"byte range 99999999999..3", 2, "byte range 0..1: 'a'"},      // overflow counts as 0
      {"byte range ..3, byte range 4.., range 1..2", 2,
       "byte range ..3, byte range 4.., range 1..2"},
      {"byte range 12..13", 10, "byte range 2..3: ' '"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_byte_ranges(c.message, inner, c.prefix), c.expected) << c.message;
  }
}

TEST(ParsePythonExpression, LoopClauseWrapperGetsItsOwnPositions) {
  const std::string clause = "x in a b";
  const std::string wrapped = "(None for " + clause + "\n)";
  // "(None for " is 10 bytes, so the 'b' at 17..18 of the wrapped text is reported at 7..8 of the
  // clause.
  auto parsed = parse_python_expression(wrapped, clause, 10);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "Parse error: invalid syntax at byte range 7..8: 'b'");
}

TEST(LineIndex, LocatesOffsets) {
  LineIndex index("ab\r\né\rx\ny");
  EXPECT_EQ(index.locate(0), (LineColumn{1, 1}));
  EXPECT_EQ(index.locate(2), (LineColumn{1, 3}));
  EXPECT_EQ(index.locate(4), (LineColumn{2, 1}));
  EXPECT_EQ(index.locate(6), (LineColumn{2, 2}));
  EXPECT_EQ(index.locate(7), (LineColumn{3, 1}));
  EXPECT_EQ(index.locate(9), (LineColumn{4, 1}));
  EXPECT_EQ(index.locate(99), (LineColumn{4, 2}));
}

}  // namespace
}  // namespace dravo::sandbox
