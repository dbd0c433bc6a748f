/*
 * Unit tests for the Python expression parser, tokenizer, source generator and line index, driven
 * through the public functions and through ASTs checked field by field. Most cases go through the
 * parse_ok and parse_error helpers, which record a failure and still return a value so a test can
 * keep running. Ranges are byte offsets into the source and are checked against hand-counted
 * positions. Generator tests compare regenerated text and comparable forms, and error tests match
 * on the rendered description and byte range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "python_syntax/ast.h"
#include "python_syntax/generator.h"
#include "python_syntax/line_index.h"
#include "python_syntax/parser.h"
#include "python_syntax/tokenizer.h"

namespace dravo::python_syntax {
namespace {

Expr parse_ok(std::string_view source) {
  auto parsed = parse_expression(source);
  // gtest evaluates the streamed message only when the expectation fails, so error() is read only
  // on a failed parse.
  EXPECT_TRUE(parsed.has_value()) << source << ": " << parsed.error().render();
  // An empty Expr stands in after a failure so the calling test can go on to its next check.
  return parsed ? std::move(parsed->expression) : Expr{};
}

std::string parse_error(std::string_view source) {
  auto parsed = parse_expression(source);
  EXPECT_FALSE(parsed.has_value()) << source;
  // On an unexpected success this returns an empty string, so a later find() gives npos and the
  // caller's EXPECT_NE fails as well.
  return parsed ? std::string() : parsed.error().render();
}

std::string regenerate(std::string_view source) { return generate_source(parse_ok(source)); }

TEST(ExprKindTest, KindsAreNumberedInTheirFixedOrder) {
  // Callers expose these numbers in messages, so the order may not change.
  EXPECT_EQ(parse_ok("a or b").node.index(), 0u);
  EXPECT_EQ(parse_ok("(a := 1)").node.index(), 1u);
  // f-strings and t-strings get kinds 17 and 18.
  EXPECT_EQ(parse_ok("f'{x}'").node.index(), 17u);
  EXPECT_EQ(parse_ok("t'{x}'").node.index(), 18u);
  EXPECT_EQ(parse_ok("row.x").node.index(), 25u);
  EXPECT_EQ(parse_ok("rows[0]").node.index(), 26u);
  EXPECT_EQ(parse_ok("[a, b]").node.index(), 29u);
  EXPECT_EQ(parse_ok("(a, b)").node.index(), 30u);
  // The last kind is checked through the enum, because no parse here produces it.
  EXPECT_EQ(static_cast<int>(ExprKind::kIpyEscapeCommand), 32);
  EXPECT_STREQ(expr_kind_name(ExprKind::kSlice), "Slice");
}

TEST(RangeTest, ParenthesesAreOutsideTheNodeButRecorded) {
  Expr e = parse_ok("((a))");
  // "((a))": the name sits at byte 2..3, while outer_range 0..5 spans both pairs of parentheses
  // and paren_count records that there are two.
  EXPECT_EQ(e.range, (TextRange{2, 3}));
  EXPECT_EQ(e.outer_range, (TextRange{0, 5}));
  EXPECT_EQ(e.paren_count, 2);

  Expr tuple = parse_ok("(a, b,)");
  EXPECT_EQ(tuple.range, (TextRange{0, 7}));
  EXPECT_TRUE(tuple.as<Tuple>()->parenthesized);
  EXPECT_TRUE(tuple.as<Tuple>()->trailing_comma);

  Expr bare = parse_ok("a, b");
  EXPECT_FALSE(bare.as<Tuple>()->parenthesized);
  EXPECT_FALSE(bare.as<Tuple>()->trailing_comma);

  Expr call = parse_ok("f(a, b=1,)");
  EXPECT_TRUE(call.as<Call>()->trailing_comma);
  // arguments_range runs from the '(' at byte 1 to just past the ')' at byte 10, and the keyword
  // "b=1" spans 5..8, of which "b" is 5..6.
  EXPECT_EQ(call.as<Call>()->arguments_range, (TextRange{1, 10}));
  EXPECT_EQ(call.as<Call>()->keywords[0].range, (TextRange{5, 8}));
  EXPECT_EQ(call.as<Call>()->keywords[0].arg_range, (TextRange{5, 6}));

  Expr sum = parse_ok("(a) + b");
  // Parentheses around the left operand still count toward the BinOp's range, so it starts at 0
  // rather than at the 'a'.
  EXPECT_EQ(sum.range, (TextRange{0, 7}));
}

TEST(RangeTest, WrappedSourcesKeepTheirOffsets) {
  // The sandbox parses "(\n" + source + "\n)" and subtracts 2.
  Expr e = parse_ok("(\nf'Hi {name}'\n)");
  ASSERT_EQ(e.kind(), ExprKind::kFString);
  // The f-string starts after "(\n", at byte 2, and its 12 bytes end at 14. The field "name"
  // follows "f'Hi {" at 8..12.
  EXPECT_EQ(e.range, (TextRange{2, 14}));
  const InterpolatedElement& field = e.as<FString>()->parts[0].elements[1];
  EXPECT_EQ(field.expression->range, (TextRange{8, 12}));

  Expr walrus = parse_ok("(\n(y := 2)\n)");
  // The inner '(' is at byte 2, so "y := 2" spans 3..9 without its parentheses.
  EXPECT_EQ(walrus.range, (TextRange{3, 9}));

  Expr loop = parse_ok("(None for key, (a, *rest) in rows\n)");
  const Comprehension& c = loop.as<GeneratorExp>()->generators[0];
  const Tuple* targets = c.target->as<Tuple>();
  ASSERT_NE(targets, nullptr);
  // "key" sits at bytes 10..13 and "rows" at 29..33. The starred "rest" stays inside the nested
  // tuple target.
  EXPECT_EQ(targets->elements[0].range, (TextRange{10, 13}));
  EXPECT_EQ(targets->elements[1].as<Tuple>()->elements[1].kind(), ExprKind::kStarred);
  EXPECT_EQ(c.iter->range, (TextRange{29, 33}));
}

TEST(NameTest, IdentifiersAreNormalisedButRangesKeepTheSource) {
  Expr e = parse_ok("ﬁ + 𝐀");
  const BinOp* op = e.as<BinOp>();
  EXPECT_EQ(op->left->as<Name>()->id, "fi");
  // The ligature becomes "fi" in id, but the range still covers its three source bytes.
  EXPECT_EQ(op->left->range, (TextRange{0, 3}));
  EXPECT_EQ(op->right->as<Name>()->id, "A");
  EXPECT_EQ(parse_ok("match").as<Name>()->id, "match");
  // The error message names the refused character together with its code point.
  EXPECT_NE(parse_error("a€").find("invalid character '€' (U+20AC)"), std::string::npos);
}

TEST(AssignmentExpressionTest, AnyTargetIsLeftForTheCallerToCheck) {
  for (const char* source : {"(a.b := 1)", "(a[0] := 1)", "((a, b) := 1)"}) {
    Expr e = parse_ok(source);
    ASSERT_EQ(e.kind(), ExprKind::kNamedExpr) << source;
    // Attribute, subscript and tuple targets are all accepted as the parse_expression header
    // describes.
    EXPECT_NE(e.as<NamedExpr>()->target->kind(), ExprKind::kName) << source;
  }
}

TEST(TemplateStringTest, InterpolationsCarryExpressionConversionAndSpec) {
  Expr e = parse_ok("t'Hi {name!r:>{w}}!'");
  ASSERT_EQ(e.kind(), ExprKind::kTString);
  const std::vector<InterpolatedElement>& els = e.as<TString>()->parts.at(0).elements;
  ASSERT_EQ(els.size(), 3u);
  EXPECT_TRUE(els[0].is_literal);
  EXPECT_EQ(els[0].value, "Hi ");
  EXPECT_FALSE(els[1].is_literal);
  // The interpolation covers "{name!r:>{w}}", from the '{' at byte 5 to just past the '}' at byte
  // 17.
  EXPECT_EQ(els[1].range, (TextRange{5, 18}));
  EXPECT_EQ(els[1].expression->as<Name>()->id, "name");
  EXPECT_EQ(els[1].conversion, 'r');
  // The format spec is itself a list of elements: the literal ">" and the nested field {w}.
  ASSERT_EQ(els[1].format_spec.size(), 2u);
  EXPECT_EQ(els[1].format_spec[0].value, ">");
  EXPECT_EQ(els[1].format_spec[1].expression->as<Name>()->id, "w");
  EXPECT_EQ(els[2].value, "!");

  Expr joined = parse_ok("t'a{b}' T'{c=}' rt'\\{d}'");
  EXPECT_EQ(joined.as<TString>()->parts.size(), 3u);
  // Implicit concatenation keeps one part per literal, whatever the prefix case or an added raw
  // prefix. The second part's debug field keeps its text "c=".
  EXPECT_EQ(joined.as<TString>()->parts[1].elements[0].debug_text, "c=");
}

TEST(TemplateStringTest, RefusesMixingAndMalformedFields) {
  EXPECT_NE(parse_error("t'a' 'b'").find("cannot mix t-string literals"), std::string::npos);
  EXPECT_NE(parse_error("t'a' f'b'").find("cannot mix t-string literals"), std::string::npos);
  EXPECT_NE(parse_error("t'a' b'b'").find("cannot mix bytes"), std::string::npos);
  EXPECT_NE(parse_error("t'{}'").find("t-string: valid expression required"), std::string::npos);
  EXPECT_NE(parse_error("t'{x!q}'").find("invalid conversion character 'q'"), std::string::npos);
  EXPECT_NE(parse_error("t'}'").find("t-string: single '}' is not allowed"), std::string::npos);
  // Bytes and t-string prefixes cannot be combined in one literal.
  EXPECT_NE(parse_error("bt'x'").find("invalid syntax"), std::string::npos);
}

TEST(TemplateStringTest, Regenerates) {
  EXPECT_EQ(regenerate("t'Hi {name!r:>{w}}'"), "t'Hi {name!r:>{w}}'");
  // Concatenated t-strings are merged into one literal that takes the first part's quote, and the
  // spacing of the debug text "x = " is kept.
  EXPECT_EQ(regenerate("t\"{x = }\" t'{y}'"), "t\"{x = }{y}\"");
  // The space after the opening '{' is kept, since "{{" would otherwise read as an escaped brace.
  // The trailing space is dropped.
  EXPECT_EQ(regenerate("t'{ {1: 2} }{{'"), "t'{ {1: 2}}{{'");
}

TEST(StatementsTest, ReadsExpressionStatementsOnly) {
  // Line breaks and the comment inside the brackets are allowed; the semicolon and the final line
  // break separate the statements.
  auto parsed = parse_expression_statements("x((\n  a +  # c\n  b\n))\n*a, b; (yield)\n");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().render();
  ASSERT_EQ(parsed->statements.size(), 3u);
  EXPECT_EQ(generate_source(parsed->statements[0]), "x(a + b)");
  // Only the inner pair of parentheses belongs to the argument; the outer pair is the call's.
  EXPECT_EQ(parsed->statements[0].as<Call>()->args[0].paren_count, 1);
  EXPECT_EQ(parsed->statements[1].kind(), ExprKind::kTuple);
  EXPECT_EQ(parsed->statements[2].kind(), ExprKind::kYield);
  // An empty module parses to zero statements, unlike eval mode, which refuses an empty source.
  EXPECT_TRUE(parse_expression_statements("").has_value());
  // The cases cover an assignment, leading indentation, two adjacent names, an indented
  // continuation line and an import.
  for (const char* bad : {"x = 1", " x", "x y", "x\n  y", "import x"}) {
    EXPECT_FALSE(parse_expression_statements(bad).has_value()) << bad;
  }
}

TEST(ErrorTest, RendersDescriptionAndByteRange) {
  // At end of input the error range is empty, 3..3.
  EXPECT_EQ(parse_error("1 +"), "invalid syntax at byte range 3..3");
  // An unclosed bracket is reported at the bracket itself.
  EXPECT_EQ(parse_error("(a"), "'(' was never closed at byte range 0..1");
  EXPECT_EQ(parse_error(""), "invalid syntax at byte range 0..0");
  // "*b" occupies bytes 7..9.
  EXPECT_EQ(parse_error("f(**a, *b)"),
            "iterable argument unpacking follows keyword argument unpacking at byte range 7..9");
}

TEST(ErrorTest, DeepNestingIsAnErrorNotACrash) {
  const std::string parens = std::string(300, '(') + "1" + std::string(300, ')');
  // 300 levels of nesting are over kMaxNesting (200), so the parse fails with a message rather
  // than exhausting the stack.
  EXPECT_NE(parse_error(parens).find("too many nested parentheses"), std::string::npos);
  EXPECT_NE(parse_error(std::string(100000, '-') + "1").find("nested"), std::string::npos);
  std::string chain = "a";
  for (int i = 0; i < 100000; ++i) chain += ".b";
  // Left-associative chains of attributes, sums and powers, along with unary operators and
  // lambdas, count toward the limit too.
  EXPECT_NE(parse_error(chain).find("nested"), std::string::npos);
  std::string sum = "a";
  for (int i = 0; i < 100000; ++i) sum += "+a";
  EXPECT_NE(parse_error(sum).find("nested"), std::string::npos);
  std::string powers = "a";
  for (int i = 0; i < 100000; ++i) powers += "**a";
  EXPECT_NE(parse_error(powers).find("nested"), std::string::npos);
  std::string lambdas;
  for (int i = 0; i < 100000; ++i) lambdas += "lambda:";
  EXPECT_NE(parse_error(lambdas + "0").find("nested"), std::string::npos);
}

TEST(ErrorTest, LargeInputsTakeLinearTime) {
  // Each of these took quadratic time in an earlier version.
  std::string names = "f'";
  for (int i = 0; i < 200000; ++i) names += "\\N{";
  // 200000 unterminated "\N{" escapes must fail in time proportional to their count.
  EXPECT_FALSE(parse_expression(names + "'").has_value());
  std::string debug = "f\"\"\"";
  for (int i = 0; i < 50000; ++i) debug += "{x # c\n=}";
  // Each debug field holds a comment and a line break before '=', which a triple-quoted f-string
  // allows.
  EXPECT_TRUE(parse_expression(debug + "\"\"\"").has_value());
}

TEST(ErrorTest, InvalidUtf8IsRefused) {
  EXPECT_NE(parse_error("a + \xff").find("invalid UTF-8"), std::string::npos);
  // The reported range covers only the bad byte inside the quotes, 1..2.
  EXPECT_EQ(parse_error("'\xc3'"), "invalid UTF-8 in source at byte range 1..2");
  EXPECT_NE(parse_error("'\xed\xa0\x80'").find("invalid UTF-8"), std::string::npos);
}

TEST(TokenizerTest, CommentsAndLineBreaksAreTokens) {
  auto tokens = tokenize("(a  # c\n)");
  ASSERT_TRUE(tokens.has_value());
  std::vector<std::string_view> kinds;
  for (const Token& t : *tokens) kinds.push_back(token_kind_name(t.kind));
  // Inside brackets a line break is NL. A NEWLINE is still produced at the end although the source
  // has no final line break.
  EXPECT_EQ(kinds, (std::vector<std::string_view>{"OP", "NAME", "COMMENT", "NL", "OP", "NEWLINE",
                                                  "ENDMARKER"}));
  // The comment token "# c" spans bytes 4..7.
  EXPECT_EQ((*tokens)[2].range, (TextRange{4, 7}));
}

TEST(TokenizerTest, NamesCarryTheirKeyword) {
  const std::string_view keywords[] = {
      "False", "None",   "True",    "and",      "as",       "assert", "async",
      "await", "break",  "class",   "continue", "def",      "del",    "elif",
      "else",  "except", "finally", "for",      "from",     "global", "if",
      "import", "in",    "is",      "lambda",   "nonlocal", "not",    "or",
      "pass",  "raise",  "return",  "try",      "while",    "with",   "yield",
  };
  for (size_t i = 0; i < std::size(keywords); ++i) {
    // Keyword ids follow this list's order, starting at 1.
    EXPECT_EQ(keyword_of(keywords[i]), static_cast<KeywordId>(i + 1)) << keywords[i];
  }
  // Soft keywords, near misses and other spellings are plain names.
  for (std::string_view name : {"match", "case", "type", "_", "x", "iff", "Not", "none",
                                "lambdas", "nonloca", "continued", "\xef\xac\x81"}) {
    // Soft keywords and near spellings remain plain names.
    EXPECT_EQ(keyword_of(name), KeywordId::kNoKeyword) << name;
  }
  auto tokens = tokenize("a not in b");
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ((*tokens)[0].keyword, KeywordId::kNoKeyword);
  EXPECT_EQ((*tokens)[1].keyword, KeywordId::kNot);
  // "not in" is tokenized as two keyword names, not as one token.
  EXPECT_EQ((*tokens)[2].keyword, KeywordId::kIn);
}

TEST(TokenizerTest, StorageIsReusedAcrossSources) {
  std::vector<Token> tokens;
  for (std::string_view source : {"f(a, b)", "x[1] + 'y'  # c", "(", "a.b"}) {
    auto fresh = tokenize(source);
    // tokenize_into writes into the same vector each time, so leftovers from a longer earlier
    // source must not remain.
    auto into = tokenize_into(source, tokens);
    ASSERT_EQ(fresh.has_value(), into.has_value()) << source;
    if (!fresh) {
      EXPECT_EQ(into.error().render(), fresh.error().render()) << source;
      // After a failed tokenize, such as for "(", the reused vector is left empty and the error
      // matches a fresh call.
      EXPECT_TRUE(tokens.empty()) << source;
      continue;
    }
    ASSERT_EQ(tokens.size(), fresh->size()) << source;
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].kind, (*fresh)[i].kind) << source;
      EXPECT_EQ(tokens[i].range, (*fresh)[i].range) << source;
    }
    auto expression = parse_expression_into(source, tokens);
    ASSERT_TRUE(expression.has_value()) << source;
    // debug_string compares the whole tree, so both entry points must build identical ASTs.
    EXPECT_EQ(debug_string(*expression), debug_string(parse_ok(source))) << source;
  }
}

TEST(TokenizerTest, InterpolatedStringsSplitIntoParts) {
  const std::string_view source = "t'a{b:>{c}}'";
  auto tokens = tokenize(source);
  ASSERT_TRUE(tokens.has_value());
  std::vector<std::string> got;
  for (const Token& t : *tokens) {
    got.push_back(std::string(token_kind_name(t.kind)) + " " + std::string(t.text(source)));
  }
  // Literal text, including the format spec ">", becomes TSTRING_MIDDLE. Braces and the ':' are OP
  // tokens, and NEWLINE and ENDMARKER have empty text.
  EXPECT_EQ(got, (std::vector<std::string>{"TSTRING_START t'", "TSTRING_MIDDLE a", "OP {",
                                           "NAME b", "OP :", "TSTRING_MIDDLE >", "OP {",
                                           "NAME c", "OP }", "OP }", "TSTRING_END '",
                                           "NEWLINE ", "ENDMARKER "}));
}

TEST(GeneratorTest, QuotesFollowTheSourceWhereTheValueAllows) {
  EXPECT_EQ(quote_string("a", '"', false), "\"a\"");
  // The preferred quote gives way to the other one when only the preferred quote appears in the
  // value.
  EXPECT_EQ(quote_string("a\"b", '"', false), "'a\"b'");
  EXPECT_EQ(quote_string("a'b", '\'', false), "\"a'b\"");
  // When both quotes appear, the preferred one is kept and escaped.
  EXPECT_EQ(quote_string("a'\"b", '\'', false), "'a\\'\"b'");
  // Control characters, the backslash and U+00A0 are escaped, while é is written as itself.
  EXPECT_EQ(quote_string("\n\t\\\x01\u00a0\u00e9", '\'', false), "'\\n\\t\\\\\\x01\\xa0\u00e9'");
  // With the bytes flag set, the literal gets a b prefix and bytes 0xff and 0x7f are written as
  // hex escapes.
  EXPECT_EQ(quote_string("\xff\x7f", '\'', true), "b'\\xff\\x7f'");
}

TEST(GeneratorTest, BuiltNodesRender) {
  // The shape the sandbox builds: helper(context, source, (start, end), operand).
  Call call;
  call.func = make_expr(TextRange{}, Name{"variable"});
  call.args.emplace_back(TextRange{}, Name{"context"});
  call.args.emplace_back(TextRange{}, Name{"source"});
  Tuple range;
  range.elements.emplace_back(TextRange{}, NumberLiteral{"0", NumberKind::kInteger});
  range.elements.emplace_back(TextRange{}, NumberLiteral{"6", NumberKind::kInteger});
  call.args.emplace_back(TextRange{}, std::move(range));
  call.args.emplace_back(TextRange{}, StringLiteral{"my_var", {}});
  // Nodes built by hand with empty ranges still render, with the tuple argument parenthesised and
  // the string single-quoted.
  Expr e(TextRange{0, 6}, std::move(call));
  BinOp sum{std::make_unique<Expr>(std::move(e)), BinaryOperator::kAdd,
            make_expr(TextRange{9, 10}, NumberLiteral{"1", NumberKind::kInteger})};
  EXPECT_EQ(generate_source(Expr(TextRange{0, 10}, std::move(sum))),
            "variable(context, source, (0, 6), 'my_var') + 1");
}

TEST(GeneratorTest, ComparableFormIgnoresLayoutOnly) {
  auto form = [](std::string_view source) { return comparable_form(parse_ok(source)); };
  // Layout, comments, concatenation, the u prefix, quote style, the case of number prefixes and
  // exponents, and underscores do not change the form.
  EXPECT_EQ(form("(a +\n  b)  # c"), form("a+b"));
  EXPECT_EQ(form("\"x\" 'y'"), form("u'xy'"));
  EXPECT_EQ(form("f\"{a!r}\" 'b'"), form("f'{a!r}b'"));
  EXPECT_EQ(form("0XFF + 1_000E1J"), form("0xff + 1000e1j"));
  // Operand order, tree shape, bytes against str, and debug text spacing all change it.
  EXPECT_NE(form("a + b"), form("b + a"));
  EXPECT_NE(form("(a + b) * c"), form("a + b * c"));
  EXPECT_NE(form("'a'"), form("b'a'"));
  EXPECT_NE(form("f'{x=}'"), form("f'{x = }'"));
}

TEST(RangeTest, OperationsOnALeadingPrimaryReachBackToIt) {
  // The leftmost operand is read before the operator after it is known.
  struct Case {
    std::string_view source;
    TextRange range;
    std::string_view regenerated;
  };
  // Each range starts at 0 because the leftmost primary is parsed before the operator that follows
  // it. An empty regenerated value marks a case that must fail.
  const Case cases[] = {
      {"a.b ** c", {0, 8}, "a.b ** c"},
      {"f(x) + g[1] * 2", {0, 15}, "f(x) + g[1] * 2"},
      {"(a)(b) not in c", {0, 15}, "a(b) not in c"},
      {"x.y < z and w or v", {0, 18}, "x.y < z and w or v"},
      {"a[1] if b else c", {0, 16}, "a[1] if b else c"},
      {"'s' 't' is not None", {0, 19}, "'st' is not None"},
      {"1 .real - -x", {0, 12}, "1 .real - -x"},
      {"a not b", {0, 0}, ""},
  };
  for (const Case& c : cases) {
    auto parsed = parse_expression(c.source);
    if (c.regenerated.empty()) {
      EXPECT_FALSE(parsed.has_value()) << c.source;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.source;
    EXPECT_EQ(parsed->expression.range, c.range) << c.source;
    EXPECT_EQ(generate_source(parsed->expression), c.regenerated) << c.source;
  }
}

TEST(DebugStringTest, NamesKindRangeAndFields) {
  // The nested node is listed under operands with its own range and fields.
  EXPECT_EQ(debug_string(parse_ok("await a.b")),
            "Await { range: 0..9, operands: [Attribute { range: 6..9, attr: \"b\", operands: "
            "[Name { range: 6..7, id: \"a\" }] }] }");
}

TEST(LineIndexTest, CountsLinesOfEveryStyleAndCharacterColumns) {
  LineIndex index("ab\r\nc\rdé\nx");
  EXPECT_EQ(index.line_column(0).line, 1u);
  EXPECT_EQ(index.line_column(4).line, 2u);
  EXPECT_EQ(index.line_column(6).line, 3u);
  EXPECT_EQ(index.line_column(10).line, 4u);
  EXPECT_EQ(index.line_column(10).column, 1u);
  const LineColumn after_e = index.line_column(9);  // the line feed after "dé"
  EXPECT_EQ(after_e.line, 3u);
  // Columns count characters from 1, so 'd' is 1, the two-byte é is 2, and the line feed at byte 9
  // is 3.
  EXPECT_EQ(after_e.column, 3u);
  // An offset past the end maps to the last line.
  EXPECT_EQ(index.line_column(1000).line, 4u);
}

}  // namespace
}  // namespace dravo::python_syntax
