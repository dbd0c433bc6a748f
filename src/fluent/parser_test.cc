/*
 * Tests parse_resource by parsing short sources and checking byte slices, comment attachment, the
 * extent of Junk, error positions, nesting limits and expression shapes, plus the unescaping of
 * string literals and the JSON writer. slice_of and text_slices turn each SourceText into a (text,
 * start, end) tuple, so one comparison checks both the bytes and their offsets. only_message and
 * placeable_expression dig one node out of a result, and they throw through std::get or at() when
 * the shape is not the expected one, which fails the test. The last two tests use generated
 * argument lists from a fixed seed and nested selects.
 */
#include "fluent/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fluent/tree_json.h"
#include "fluent/values.h"

namespace dravo::fluent {
namespace {

using Slice = std::tuple<std::string, std::size_t, std::size_t>;

// Keeping text and range together means a slice with the right bytes at the wrong offset still
// fails the comparison.
Slice slice_of(const SourceText& text) {
  return {std::string(text.text()), text.start(), text.end()};
}

// The slices of a pattern's text elements, in order.
std::vector<Slice> text_slices(const Pattern& pattern) {
  // Placeables are skipped, so position i here is not element i of the pattern; five elements can
  // give three slices.
  std::vector<Slice> slices;
  for (const auto& element : pattern.elements) {
    if (const auto* text = std::get_if<TextElement>(&element)) {
      slices.push_back(slice_of(text->value));
    }
  }
  return slices;
}

const Message& only_message(const ParseResult& result) {
  // These are EXPECT and not ASSERT, so a failure here goes on to std::get and at(), which throw
  // if the body is empty or its first entry is not a Message.
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(result.resource.body.size(), 1u);
  return std::get<Message>(result.resource.body.at(0));
}

const InlineExpression& placeable_expression(const Pattern& pattern,
                                             std::size_t index) {
  // index counts text elements too, and the call throws if that element is not a Placeable or if
  // its expression is a select.
  const auto& placeable = std::get<Placeable>(pattern.elements.at(index));
  return std::get<InlineExpression>(placeable.expression->value);
}

TEST(ParserSlices, MultilineTextIsSlicedPerLineWithoutTheCommonIndent) {
  // Line two keeps the two spaces beyond the common indent; the blank line is
  // its line end alone; CR stays inside the slice of its line.
  const std::string source = "key =\n    one\r\n      two\n   \n    three  \n";
  // The common indent is 4, from "one" and "three"; the blank line's three spaces do not count
  // toward it. The trailing spaces and final LF of "three  \n" fall outside the pattern, which is
  // why its slice is 33 to 38.
  ParseResult result = parse_resource(source);
  const Message& message = only_message(result);
  EXPECT_EQ(text_slices(*message.value),
            (std::vector<Slice>{{"one\r\n", 10, 15},
                                {"  two\n", 19, 25},
                                {"\n", 28, 29},
                                {"three", 33, 38}}));
  // pattern_parts merges neighbouring text slices into one part, and the CR LF of line one comes
  // out as a plain LF.
  auto parts = pattern_parts(*message.value);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].text, "one\n  two\n\nthree");
}

TEST(ParserSlices, TextAroundPlaceablesOnContinuationLines) {
  const std::string source = "key = a {$x}\n    {$y} b\n";
  ParseResult result = parse_resource(source);
  const Message& message = only_message(result);
  // The elements are "a ", {$x}, "\n", {$y} and " b". The line end after {$x} is its own element,
  // and the common indent before {$y} leaves no text element behind.
  ASSERT_EQ(message.value->elements.size(), 5u);
  EXPECT_EQ(text_slices(*message.value),
            (std::vector<Slice>{{"a ", 6, 8}, {"\n", 12, 13}, {" b", 21, 23}}));
  auto parts = pattern_parts(*message.value);
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[2].text, "\n");
  EXPECT_TRUE(parts[3].placeable != nullptr);
}

TEST(ParserSlices, IdentifiersAndLiteralsLeaveOutSigilsAndQuotes) {
  const std::string source =
      "-brand = B\nkey = {-brand} {msg.attr} {$user} {\"a\\u0041\\\"\"} {-1.5}\n";
  ParseResult result = parse_resource(source);
  ASSERT_TRUE(result.errors.empty());
  const Term& term = std::get<Term>(result.resource.body.at(0));
  EXPECT_EQ(slice_of(term.id.name), Slice("brand", 1, 6));
  const Pattern& value = *std::get<Message>(result.resource.body.at(1)).value;
  // The placeables sit at indices 0, 2, 4, 6 and 8 because the single spaces between them are text
  // elements.
  const auto& term_ref = std::get<TermReference>(placeable_expression(value, 0).value);
  EXPECT_EQ(slice_of(term_ref.id.name), Slice("brand", 19, 24));
  const auto& message_ref = std::get<MessageReference>(placeable_expression(value, 2).value);
  EXPECT_EQ(slice_of(message_ref.id.name), Slice("msg", 27, 30));
  EXPECT_EQ(slice_of(message_ref.attribute->name), Slice("attr", 31, 35));
  const auto& variable = std::get<VariableReference>(placeable_expression(value, 4).value);
  EXPECT_EQ(slice_of(variable.id.name), Slice("user", 39, 43));
  const auto& string = std::get<StringLiteral>(placeable_expression(value, 6).value);
  // The slice runs from 47 to 56, between the quotes at 46 and 56, with both escapes still written
  // out.
  EXPECT_EQ(slice_of(string.value), Slice("a\\u0041\\\"", 47, 56));
  EXPECT_EQ(string_literal_value(string), "aA\"");
  const auto& number = std::get<NumberLiteral>(placeable_expression(value, 8).value);
  EXPECT_EQ(slice_of(number.value), Slice("-1.5", 60, 64));
}

TEST(ParserComments, AttachmentJoiningAndLevels) {
  const std::string source =
      "### Resource\n\n## Group\n# one\n#\n# two\nkey = v\n\n# alone\n\nother = w\n";
  ParseResult result = parse_resource(source);
  ASSERT_TRUE(result.errors.empty());
  const auto& body = result.resource.body;
  // The entries are the resource comment, the group comment, key with its attached comment, the
  // lone comment and other.
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(slice_of(std::get<ResourceComment>(body[0]).content.at(0)),
            Slice("Resource", 4, 12));
  EXPECT_TRUE(std::holds_alternative<GroupComment>(body[1]));
  const Message& key = std::get<Message>(body[2]);
  ASSERT_TRUE(key.comment);
  EXPECT_EQ(key.comment->content.size(), 3u);
  // A bare "#" line stays inside the same comment as an empty slice at its line end, offset 30.
  EXPECT_EQ(slice_of(key.comment->content[1]), Slice("", 30, 30));
  EXPECT_EQ(slice_of(key.comment->content[2]), Slice("two", 33, 36));
  EXPECT_EQ(key.span.start, 23u);  // the entry starts with its comment
  // "# alone" stays a standalone Comment because a blank line separates it from "other", so other
  // has no comment.
  EXPECT_EQ(slice_of(std::get<Comment>(body[3]).content.at(0)), Slice("alone", 48, 53));
  EXPECT_FALSE(std::get<Message>(body[4]).comment);
}

TEST(ParserComments, CommentLineKeepsALoneCarriageReturnButNotCrLf) {
  ParseResult result = parse_resource("# a\rb\r\n# c\r");
  ASSERT_TRUE(result.errors.empty());
  const auto& comment = std::get<Comment>(result.resource.body.at(0));
  ASSERT_EQ(comment.content.size(), 2u);
  // Only CR LF ends a comment line. A lone CR stays in the text, and so does a CR at the very end
  // of the source.
  EXPECT_EQ(comment.content[0].text(), "a\rb");
  EXPECT_EQ(comment.content[1].text(), "c\r");
}

TEST(ParserJunk, JunkRunsToTheNextEntryStartAndErrorsComeInSourceOrder) {
  const std::string source =
      "good = 1\nbad = {\n  still bad\n\nnext = }\n# c\nlast = ok\n";
  ParseResult result = parse_resource(source);
  const auto& body = result.resource.body;
  ASSERT_EQ(body.size(), 4u);  // "# c" belongs to "last"
  // "  still bad" starts with a blank and the empty line cannot begin an entry, so both join the
  // first Junk. "next" starts with a letter, so the Junk ends at 30.
  EXPECT_EQ(slice_of(std::get<Junk>(body[1]).content),
            Slice("bad = {\n  still bad\n\n", 9, 30));
  EXPECT_EQ(slice_of(std::get<Junk>(body[2]).content), Slice("next = }\n", 30, 39));
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_LT(result.errors[0].start, result.errors[1].start);
  // Each error's range lies inside the Junk it explains, and the errors keep the same order as the
  // Junk entries.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& junk = std::get<Junk>(body[i + 1]).content;
    EXPECT_GE(result.errors[i].start, junk.start());
    EXPECT_LE(result.errors[i].end, junk.end());
    EXPECT_FALSE(result.errors[i].message.empty());
  }
  EXPECT_EQ(result.errors[1].start, 37u);  // the stray "}"
}

TEST(ParserJunk, BrokenAttributeEndsItsMessageAndExplainsTheJunk) {
  const std::string source = "key = Value\n    .title =\nnext = x\n";
  ParseResult result = parse_resource(source);
  const auto& body = result.resource.body;
  ASSERT_EQ(body.size(), 3u);
  // The message keeps its valid value. Only the attribute line, indent included, becomes Junk from
  // 12, and the error sits at 24, the line end after "=".
  const Message& key = std::get<Message>(body[0]);
  EXPECT_TRUE(key.attributes.empty());
  EXPECT_EQ(std::get<Junk>(body[1]).content.text(), "    .title =\n");
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].start, 24u);
  EXPECT_EQ(result.errors[0].message, "expected a value for the attribute");
}

TEST(ParserJunk, WhatIsMissingBeforeTheNextEntryIsReportedWhereItIsMissing) {
  // The placeable is still open when the next entry begins: the error points
  // at the end of "$x", not into the next entry.
  ParseResult result = parse_resource("key = { $x\n\nnext = 1\n");
  // The blank line and "next" end the Junk, so the following entry still parses as a Message.
  ASSERT_EQ(result.resource.body.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Message>(result.resource.body[1]));
  ASSERT_EQ(result.errors.size(), 1u);
  // The range is empty, 10 to 10, at the line end right after "$x".
  EXPECT_EQ(result.errors[0].start, 10u);
  EXPECT_EQ(result.errors[0].end, 10u);
  EXPECT_EQ(result.errors[0].message, "expected \"}\"");
}

TEST(ParserErrors, EachBrokenEntryIsJunkWithAnError) {
  const char* cases[] = {
      "key",                                   // no "="
      "key =",                                 // no value
      "-term =\n    .a = b",                   // term without value
      "key = {",                               // unclosed placeable
      "key = { $x -> }",                       // select without variants
      "key = { $x ->\n  [a] A\n}",             // no default variant
      "key = { $x ->\n *[a] A\n *[b] B\n}",    // two defaults
      "key = {\"\\q\"}",                       // unknown escape
      "key = {\"abc}",                         // unterminated string
      "key = {\"\\u00G1\"}",                   // bad unicode escape
      "key = { msg() }",                       // message called
      "key = { Fun() }",                       // lower-case function
      "key = { -t.attr }",                     // term attribute as value
      "key = { msg ->\n *[a] A\n}",            // message as selector
      "key = { FUN(a: 1, a: 2) }",             // repeated named argument
      "key = { FUN(a: 1, 2) }",                // positional after named
      "key = { FUN(1,,) }",                    // empty argument
      "key\t= tab",                            // tab is not blank
      "  indented = no",                       // entries start at column 0
      "#comment",                              // no space after "#"
      "key = }",                               // stray closing brace
  };
  // Each case is a single entry, so whatever fails, the whole source becomes one Junk with one
  // error.
  for (const char* source : cases) {
    ParseResult result = parse_resource(source);
    ASSERT_EQ(result.resource.body.size(), 1u) << source;
    EXPECT_TRUE(std::holds_alternative<Junk>(result.resource.body[0])) << source;
    EXPECT_EQ(result.errors.size(), 1u) << source;
  }
}

TEST(ParserErrors, DebugStringNamesRangeAndMessage) {
  ParseResult result = parse_resource("key");
  ASSERT_EQ(result.errors.size(), 1u);
  // "key" has no "=", so the error is the empty range at offset 3, the end of the source. The
  // inner quotes of the message come out escaped.
  EXPECT_EQ(debug_string(result.errors[0]),
            "ParseError { start: 3, end: 3, message: "
            "\"expected \\\"=\\\" after the message identifier\" }");
}

TEST(ParserErrors, InvalidUtf8IsRefusedWhole) {
  ParseResult result = parse_resource(std::string("key = a\xC3(b\n"));
  ASSERT_EQ(result.errors.size(), 1u);
  // Offset 7 is the first byte of the ill-formed sequence; the error points there, yet the Junk
  // still covers the whole source.
  EXPECT_EQ(result.errors[0].start, 7u);
  ASSERT_EQ(result.resource.body.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Junk>(result.resource.body[0]));
}

TEST(ParserNesting, DeepNestingIsAnErrorNotACrash) {
  for (const std::string& open : {std::string("{"), std::string("F(")}) {
    std::string deep = "key = {";
    // The openers never close, so the entry fails once and the line "next = ok" still begins a new
    // entry after the Junk.
    for (int i = 0; i < 100000; ++i) deep += open;
    ParseResult result = parse_resource(deep + "\nnext = ok\n");
    ASSERT_EQ(result.errors.size(), 1u) << open;
    EXPECT_TRUE(std::holds_alternative<Message>(result.resource.body.back()));
  }
  std::string within = "key = ";
  // "within" holds exactly kMaxNestingDepth placeables around "1" and parses cleanly.
  for (int i = 0; i < kMaxNestingDepth; ++i) within += "{";
  within += "1";
  for (int i = 0; i < kMaxNestingDepth; ++i) within += "}";
  EXPECT_TRUE(parse_resource(within).errors.empty());
  // substr(6) drops "key = ", and the extra braces add one more level, which gives exactly one
  // error: the limit is inclusive.
  EXPECT_EQ(parse_resource("key = {" + within.substr(6) + "}").errors.size(), 1u);
}

// A call stands wherever a variable may, so the deepest placeable may hold
// one; what its arguments hold stands a level deeper.
TEST(ParserNesting, CallsStandWhereVariablesMay) {
  // Builds kMaxNestingDepth placeables around the inner text, so the inner text stands at the
  // deepest level allowed.
  auto nested = [](const std::string& inner) {
    std::string text = "key = ";
    for (int i = 0; i < kMaxNestingDepth; ++i) text += "{ ";
    text += inner;
    for (int i = 0; i < kMaxNestingDepth; ++i) text += " }";
    return parse_resource(text + "\n");
  };
  struct Case {
    std::string inner;
    bool parses;
  } cases[] = {{"$x", true},          {"F($x)", true},       {"-t(a: 1)", true},
               {"F(\"s\", n: 1)", true}, {"F({ $x })", false}, {"F(G($x))", false}};
  for (const Case& c : cases) {
    ParseResult result = nested(c.inner);
    EXPECT_EQ(result.errors.empty(), c.parses) << c.inner;
    if (c.parses) {
      // The check of trees read from elsewhere agrees with the parser, and
      // refuses the same tree in one placeable more.
      Pattern pattern = *std::get<Message>(result.resource.body[0]).value;
      EXPECT_TRUE(nesting_fits(pattern)) << c.inner;
      // Wrapping the outermost placeable in one more gives kMaxNestingDepth plus one levels, which
      // nesting_fits must refuse.
      Pattern deeper;
      deeper.elements.emplace_back(Placeable{Expression{InlineExpression{
          std::get<Placeable>(std::move(pattern.elements[0]))}}});
      EXPECT_FALSE(nesting_fits(deeper)) << c.inner;
    }
    if (!c.parses) {
      const Pattern* value = nullptr;
      if (const auto* message = std::get_if<Message>(&result.resource.body[0])) value = &*message->value;
      EXPECT_EQ(value, nullptr) << c.inner;
    }
  }
}

TEST(ParserExpressions, NamedArgumentsMayHoldAnyInlineExpression) {
  // The named arguments hold a variable, a term reference and a string, and the parser accepts
  // each of them.
  ParseResult result =
      parse_resource("key = { NUMBER($n, profile: $p, other: -t, x: \"s\") }\n");
  const Message& message = only_message(result);
  const auto& call = std::get<FunctionReference>(placeable_expression(*message.value, 0).value);
  // The positional $n is not counted; three named arguments follow it, and their order is kept.
  ASSERT_EQ(call.arguments.named.size(), 3u);
  EXPECT_EQ(call.arguments.named[0].name.name.text(), "profile");
  EXPECT_TRUE(std::holds_alternative<VariableReference>(call.arguments.named[0].value.value));
  EXPECT_TRUE(std::holds_alternative<TermReference>(call.arguments.named[1].value.value));
}

TEST(ParserExpressions, SelectExpressionWithVariantsAndNumberKeys) {
  // The default variant's line starts at 42: "*" at 45, "other" at 47 to 52 and "{$n}" at 54 to
  // 57.
  const std::string source =
      "key = { $n ->\n    [0] none\n    [-1.5] odd\n   *[other] {$n} items\n}\n";
  ParseResult result = parse_resource(source);
  const Message& message = only_message(result);
  const auto& placeable = std::get<Placeable>(message.value->elements.at(0));
  const auto& select = std::get<SelectExpression>(placeable.expression->value);
  ASSERT_EQ(select.variants.size(), 3u);
  EXPECT_EQ(std::get<NumberLiteral>(select.variants[1].key).value.text(), "-1.5");
  EXPECT_TRUE(select.variants[2].is_default);
  EXPECT_EQ(slice_of(std::get<Identifier>(select.variants[2].key).name),
            Slice("other", 47, 52));
  // The variant's text " items" keeps its leading space but not the line end at 64, since that
  // line closes the select's last variant.
  EXPECT_EQ(text_slices(select.variants[2].value),
            (std::vector<Slice>{{" items", 58, 64}}));
}

TEST(Values, StringLiteralEscapes) {
  // The left side is the raw text between the quotes; the right side is the decoded UTF-8 bytes
  // expected from it.
  const std::pair<const char*, const char*> cases[] = {
      {R"(plain)", "plain"},
      {R"(\\ and \")", "\\ and \""},
      {R"(\u00e9\U01F602)", "\xC3\xA9\xF0\x9F\x98\x82"},
      {R"(\uD800)", "\xEF\xBF\xBD"},      // a surrogate is no scalar value
      {R"(\U110000)", "\xEF\xBF\xBD"},    // beyond U+10FFFF
      {R"(\u12)", "\\u12"},               // too short: kept as written
      {R"(\\u0041)", "\\u0041"},          // an escaped backslash, then text
  };
  for (const auto& [raw, value] : cases) {
    EXPECT_EQ(unescape_string_literal(raw), value) << raw;
  }
}

TEST(TreeJson, MessageIsWrittenInTheTaggedFormWithSourceSlices) {
  ParseResult result =
      parse_resource("# c\nkey = a\"\t{ F($x, k: 1) }\n    .t = { -b[] }\n");
  // "-b[]" is not valid: the attribute falls off and becomes Junk.
  const Message& message = std::get<Message>(result.resource.body.at(0));
  // write_message_json writes into json. Each SourceText comes out as [text, start, end]: "a\"\t"
  // spans 10 to 13 with the tab inside it, and the comment "c" spans 2 to 3.
  std::string json;
  write_message_json(message, json);
  // attributes is empty because the broken ".t" line became Junk and the message kept only its
  // value.
  EXPECT_EQ(json,
            R"({"id":{"name":["key",4,7]},"value":{"elements":[)"
            R"({"type":"TextElement","value":["a\"\t",10,13]},)"
            R"({"type":"Placeable","expression":{"type":"FunctionReference",)"
            R"("id":{"name":["F",15,16]},"arguments":{"type":"CallArguments",)"
            R"("positional":[{"type":"VariableReference","id":{"name":["x",18,19]}}],)"
            R"("named":[{"type":"NamedArgument","name":{"name":["k",21,22]},)"
            R"("value":{"type":"NumberLiteral","value":["1",24,25]}}]}}}]},)"
            R"("attributes":[],"comment":{"content":[["c",2,3]]}})");
}

}  // namespace
}  // namespace dravo::fluent

namespace dravo::fluent {
namespace {

// Calls of up to twenty named arguments, with one name repeated or none:
// the call parses exactly when no name repeats, however many come first.
TEST(ParserExpressions, RepeatedNamedArgumentsAreFoundAmongManyNames) {
  // A fixed seed makes every run build the same 200 sources.
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    // count lies between 1 and 20.
    const int count = 1 + static_cast<int>(random() % 20);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("n" + std::to_string(i));
    const bool repeat = count > 1 && random() % 2;
    // The two random indices may coincide, leaving every name distinct. That is why the
    // expectation below compares against the set's size and not against repeat.
    if (repeat) names[random() % count] = names[random() % count];
    std::set<std::string> distinct(names.begin(), names.end());
    std::string source = "key = { FUN(";
    // This builds, for example, "FUN(n0: 1, n1: 1, n0: 1)" when the third name copies the first.
    for (size_t i = 0; i < names.size(); ++i) source += (i ? ", " : "") + names[i] + ": 1";
    source += ") }\n";
    ParseResult result = parse_resource(source);
    // A call must parse exactly when every name is distinct.
    EXPECT_EQ(result.errors.empty(), distinct.size() == names.size()) << source;
  }
}

// Selects nested in the variants of others, broken ones among them: each
// select keeps its own variants, in order.
TEST(ParserExpressions, NestedSelectsKeepTheirOwnVariants) {
  ParseResult result = parse_resource(
      "a = { $x ->\n"
      "    [one] { $y ->\n"
      "        [p] P\n"
      "       *[q] { $z ->\n"
      "           *[r] R\n"
      "        }\n"
      "    }\n"
      "   *[other] O\n"
      "}\n"
      "b = { $x ->\n"
      "    [one] { $y ->\n"
      "        [p] P\n"
      "    }\n"
      "   *[other] O\n"
      "}\n"
      "c = { $w ->\n"
      "   *[k] K\n"
      "    [l] L\n"
      "}\n");
  // Three entries: a parses, b is Junk, and c parses. The indented lines of b and its closing "}"
  // cannot begin an entry, so b's Junk ends at "c".
  ASSERT_EQ(result.resource.body.size(), 3u);
  auto select_of = [](const Pattern& pattern) -> const SelectExpression& {
    return std::get<SelectExpression>(std::get<Placeable>(pattern.elements.at(0)).expression->value);
  };
  // Concatenates the variant keys in order, with "*" after the default. std::get throws if a key
  // is a NumberLiteral.
  auto keys = [](const SelectExpression& select) {
    std::string out;
    for (const Variant& variant : select.variants)
      out += std::string(std::get<Identifier>(variant.key).name.text()) + (variant.is_default ? "*" : "");
    return out;
  };
  const SelectExpression& a = select_of(*std::get<Message>(result.resource.body[0]).value);
  EXPECT_EQ(keys(a), "oneother*");
  const SelectExpression& inner = select_of(a.variants[0].value);
  EXPECT_EQ(keys(inner), "pq*");
  // inner.variants[1] is the default [q], whose value holds the third select.
  EXPECT_EQ(keys(select_of(inner.variants[1].value)), "r*");
  EXPECT_TRUE(std::holds_alternative<Junk>(result.resource.body[1]));  // inner select without default
  // A default may come first among the variants, and the order of variants is kept as written.
  EXPECT_EQ(keys(select_of(*std::get<Message>(result.resource.body[2]).value)), "k*l");
  ASSERT_EQ(result.errors.size(), 1u);
}

}  // namespace
}  // namespace dravo::fluent
