/*
 * Tests the public parser through parse_module() and parse_single_async_function_module(),
 * checking tree shapes, node ranges, literal values, early errors and error positions, plus the
 * walk and scope analysis over parsed trees. Small helpers parse a text and fetch its first
 * statement's expression, and most tests loop over tables of sources with their expected outcomes.
 * Several tests slide special bytes across every offset of a 40-byte window, so that the wide-step
 * scanning of strings, comments and white space is exercised at each alignment. Others build
 * 100000-level inputs to show that nesting fails with an error while flat chains parse.
 */
#include "javascript/parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "javascript/scope.h"
#include "javascript/walk.h"

namespace dravo::javascript {
namespace {

// EXPECT rather than ASSERT, so the test goes on after a wrong statement type.
const Node& first_expression(const Module& m) {
  const Node* stmt = m.program().body_list()[0];
  EXPECT_EQ(stmt->type, NodeType::ExpressionStatement);
  return *stmt->expression();
}

// On a failed parse the failure is recorded and the module of "0" is returned, so the caller still
// has a tree to inspect instead of reading an error as a value.
Module parse_ok(std::string_view source) {
  auto parsed = parse_module(source);
  EXPECT_TRUE(parsed.has_value()) << source << ": " << (parsed ? "" : parsed.error().message);
  if (!parsed) return *parse_module("0");
  return std::move(*parsed);
}

std::string text_of(const Module& m, const Node& n) {
  // Node ranges are [start, end) byte offsets into the source.
  return std::string(m.source().substr(n.start, n.end - n.start));
}

TEST(Parser, KeepsParenthesesAndRanges) {
  Module m = parse_ok("(a + b) * c;");
  const Node& mul = first_expression(m);
  EXPECT_EQ(mul.type, NodeType::BinaryExpression);
  EXPECT_EQ(operator_text(mul.op), "*");
  // Parentheses are kept as a node whose range includes them, and the statement's range includes
  // its semicolon.
  EXPECT_EQ(mul.left()->type, NodeType::ParenthesizedExpression);
  EXPECT_EQ(text_of(m, *mul.left()), "(a + b)");
  EXPECT_EQ(text_of(m, *mul.left()->expression()), "a + b");
  EXPECT_EQ(text_of(m, *m.program().body_list()[0]), "(a + b) * c;");
}

TEST(Parser, OptionalChainsAndCalls) {
  Module m = parse_ok("Object?.assign(scope, { a: 1 })");
  const Node& chain = first_expression(m);
  // The whole chain is wrapped once; the "?." marks the member expression it precedes, not the
  // call.
  ASSERT_EQ(chain.type, NodeType::ChainExpression);
  const Node* call = chain.expression();
  ASSERT_EQ(call->type, NodeType::CallExpression);
  EXPECT_FALSE(call->optional);
  ASSERT_EQ(call->callee()->type, NodeType::MemberExpression);
  EXPECT_TRUE(call->callee()->optional);
  EXPECT_EQ(call->callee()->property()->name(), "assign");
  ASSERT_EQ(call->arguments().size(), 2u);
  EXPECT_EQ(call->arguments()[1]->type, NodeType::ObjectExpression);
}

TEST(Parser, LiteralValues) {
  struct Case {
    const char* source;
    LiteralKind kind;
    std::string text;
    double number;
  };
  // Strings compare as cooked UTF-8: a surrogate pair joins into one four-byte character, a
  // backslash before CR LF adds nothing, and "\0" gives one NUL byte, built explicitly because a C
  // string would stop there. Numbers past 53 significant bits round to the nearest double, here
  // 2^68, 2^59 and 2^63; 1e400 overflows to infinity and 0.1e-400 underflows to 0. BigInt text
  // drops separators but keeps a radix prefix; RegExp text is the body between the slashes.
  const Case cases[] = {
      {"'a\\u0062\\x63\\n'", LiteralKind::String, "abc\n", 0},
      {"'\\uD83D\\uDE00'", LiteralKind::String, "\xF0\x9F\x98\x80", 0},
      {"'\\u{1F600}\\\r\n'", LiteralKind::String, "\xF0\x9F\x98\x80", 0},
      {"\"\\0\"", LiteralKind::String, std::string(1, '\0'), 0},
      {"1_000.5", LiteralKind::Number, "", 1000.5},
      {"0x1F", LiteralKind::Number, "", 31},
      {"0o17", LiteralKind::Number, "", 15},
      {"0b101", LiteralKind::Number, "", 5},
      {".5e1", LiteralKind::Number, "", 5},
      {"0xFFFFFFFFFFFFFFFFF", LiteralKind::Number, "", 295147905179352825856.0},
      {"0b11111111111111111111111111111111111111111111111111111111111", LiteralKind::Number, "",
       576460752303423488.0},
      {"0o777777777777777777777", LiteralKind::Number, "", 9223372036854775808.0},
      {"1e400", LiteralKind::Number, "", std::numeric_limits<double>::infinity()},
      {"5e-324", LiteralKind::Number, "", 5e-324},
      {"0.1e-400", LiteralKind::Number, "", 0},
      {"12_3n", LiteralKind::BigInt, "123", 0},
      {"0x1Fn", LiteralKind::BigInt, "0x1F", 0},
      {"/a[/]b/giu", LiteralKind::RegExp, "a[/]b", 0},
  };
  for (const Case& c : cases) {
    // Each literal is the right side of "x = ", where a leading slash reads as a regular
    // expression.
    Module m = parse_ok(std::string("x = ") + c.source);
    const Node* lit = first_expression(m).right();
    ASSERT_EQ(lit->type, NodeType::Literal) << c.source;
    EXPECT_EQ(lit->literal_kind(), c.kind) << c.source;
    if (c.kind == LiteralKind::Number) {
      EXPECT_EQ(lit->number, c.number) << c.source;
    } else {
      EXPECT_EQ(lit->text, c.text) << c.source;
    }
  }
  Module re = parse_ok("/x/gu");
  EXPECT_EQ(first_expression(re).regex_flags(), "gu");
}

// Short decimals are converted without the general conversion; the
// values must be the correctly rounded ones all the same.
TEST(Parser, ShortDecimalsAreCorrectlyRounded) {
  // A fixed-seed linear congruential generator, so every run checks the same 20000 texts; the high
  // bits are taken because they vary more than the low ones.
  uint64_t state = 12345;
  auto random = [&](uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  for (int i = 0; i < 20000; ++i) {
    // One to 17 digits with a non-zero lead: "482" with point 1 becomes "4.82", point 0 gives
    // "0.482", and point 3 (the digit count) leaves it whole; one text in four becomes "0.000482"
    // instead.
    size_t digits = 1 + random(17);
    std::string text(1, static_cast<char>('1' + random(9)));
    while (text.size() < digits) text += static_cast<char>('0' + random(10));
    if (random(4) == 0) {
      text = "0.000" + text;
    } else if (size_t point = random(digits + 1); point < digits) {
      text.insert(point, point == 0 ? "0." : ".");
    }
    Module m = parse_ok("x = " + text);
    const Node* literal = first_expression(m).right();
    ASSERT_EQ(literal->type, NodeType::Literal) << text;
    // strtod gives the correctly rounded value to compare against.
    EXPECT_EQ(literal->number, std::strtod(text.c_str(), nullptr)) << text;
  }
}

// Strings are scanned in wide steps: an escape, a multi-byte character,
// the other quote or a line break is found wherever in a step it falls.
TEST(Parser, StringsStopWhereverTheirSpecialBytesFall) {
  // Every length below 40 and every split point moves the special text through each offset of a
  // scanning step.
  for (size_t length = 0; length < 40; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      std::string before(at, 'x');
      std::string after(length - at, 'y');
      struct Case {
        std::string inside;
        std::string value;
      };
      // An escape, a two-byte UTF-8 character, the other quote, an escaped quote, and nothing at
      // all.
      for (const Case& c : {Case{"\\n", "\n"}, Case{"\xC3\xA9", "\xC3\xA9"}, Case{"'", "'"},
                            Case{"\\\"", "\""}, Case{"", ""}}) {
        std::string source = "x = \"" + before + c.inside + after + "\"";
        Module m = parse_ok(source);
        const Node* literal = first_expression(m).right();
        EXPECT_EQ(literal->string_value(), before + c.value + after) << source;
      }
      // A raw line break leaves a string unfinished. The error ends at the break, at 5 + at, after
      // the five bytes of "x = '": with at 3 it ends at 8.
      for (std::string line_break : {"\n", "\r"}) {
        std::string source = "x = '" + before + line_break + after + "'";
        auto parsed = parse_module(source);
        ASSERT_FALSE(parsed.has_value()) << source;
        EXPECT_EQ(parsed.error().message, "Unterminated string constant");
        EXPECT_EQ(parsed.error().end, 5 + at);
      }
    }
  }
}

TEST(Parser, TemplateCookedAndRawText) {
  // The second part holds an invalid escape, allowed only because the template is tagged, and a CR
  // LF that the raw text normalises to LF.
  Module m = parse_ok("tag`a\\n${x}\\unicode\r\nz`; `k`");
  const Node& tagged = first_expression(m);
  ASSERT_EQ(tagged.type, NodeType::TaggedTemplateExpression);
  NodeList quasis = tagged.quasi()->quasis();
  ASSERT_EQ(quasis.size(), 2u);
  EXPECT_EQ(quasis[0]->cooked(), "a\n");
  EXPECT_EQ(quasis[0]->raw(), "a\\n");
  EXPECT_FALSE(quasis[1]->has_cooked);  // \unicode is no escape
  EXPECT_EQ(quasis[1]->raw(), "\\unicode\nz");
  EXPECT_TRUE(quasis[1]->tail);
  // A quasi's range is its raw text, without the backtick or the "${".
  EXPECT_EQ(text_of(m, *quasis[0]), "a\\n");
  const Node* plain = m.program().body_list()[1]->expression();
  EXPECT_EQ(plain->quasis()[0]->cooked(), "k");
  EXPECT_EQ(plain->expressions().size(), 0u);
}

TEST(Parser, PatternsAndArrows) {
  // A shorthand property gets distinct key and value nodes; a default turns the value into an
  // AssignmentPattern, and the rest property becomes a RestElement.
  Module m = parse_ok("$component(({ props, emit: send = 1, ...rest }) => props)");
  const Node& call = first_expression(m);
  const Node* arrow = call.arguments()[0];
  ASSERT_EQ(arrow->type, NodeType::ArrowFunctionExpression);
  EXPECT_TRUE(arrow->is_expression);
  const Node* pattern = arrow->params()[0];
  ASSERT_EQ(pattern->type, NodeType::ObjectPattern);
  ASSERT_EQ(pattern->properties().size(), 3u);
  const Node* props = pattern->properties()[0];
  EXPECT_TRUE(props->shorthand);
  EXPECT_NE(props->key(), props->value());
  EXPECT_EQ(props->value()->type, NodeType::Identifier);
  const Node* emit = pattern->properties()[1];
  EXPECT_EQ(emit->key()->name(), "emit");
  ASSERT_EQ(emit->value()->type, NodeType::AssignmentPattern);
  EXPECT_EQ(emit->value()->left()->name(), "send");
  EXPECT_EQ(pattern->properties()[2]->type, NodeType::RestElement);
}

TEST(Parser, ClassesAndMethods) {
  // Members stay in source order: static private field, constructor, getter, static block, and a
  // method whose value is its FunctionExpression.
  Module m = parse_ok("class A extends B { static #x = 1; constructor() { super(); } get y() { return this.#x } static { } init({ scope }) {} }");
  const Node* cls = m.program().body_list()[0];
  ASSERT_EQ(cls->type, NodeType::ClassDeclaration);
  NodeList members = cls->body()->body_list();
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[0]->type, NodeType::PropertyDefinition);
  EXPECT_TRUE(members[0]->is_static);
  EXPECT_EQ(members[0]->key()->type, NodeType::PrivateIdentifier);
  EXPECT_EQ(members[1]->method_kind(), MethodKind::Constructor);
  EXPECT_EQ(members[2]->method_kind(), MethodKind::Get);
  EXPECT_EQ(members[3]->type, NodeType::StaticBlock);
  EXPECT_EQ(members[4]->value()->type, NodeType::FunctionExpression);
}

// `using` declares only before a name on its line; elsewhere it is a
// variable like any other.
TEST(Parser, UsingDeclarations) {
  struct Case {
    const char* source;
    NodeType statement;
    VariableKind kind;  // of the statement or of a for statement's head
  };
  // A comment between await and using still counts; "of" can be the declared name in a plain for
  // head, and also after "await using" in a for-of head.
  const Case cases[] = {
      {"using x = f(), y = g();", NodeType::VariableDeclaration, VariableKind::Using},
      {"await using x = f();", NodeType::VariableDeclaration, VariableKind::AwaitUsing},
      {"await /* */ using x = f();", NodeType::VariableDeclaration, VariableKind::AwaitUsing},
      {"for (using x of y);", NodeType::ForOfStatement, VariableKind::Using},
      {"for await (await using x of y);", NodeType::ForOfStatement, VariableKind::AwaitUsing},
      {"for (using of = f();;);", NodeType::ForStatement, VariableKind::Using},
      {"for (await using of of y);", NodeType::ForOfStatement, VariableKind::AwaitUsing},
  };
  for (const Case& c : cases) {
    Module m = parse_ok(c.source);
    const Node* statement = m.program().body_list()[0];
    ASSERT_EQ(statement->type, c.statement) << c.source;
    const Node* declaration =
        c.statement == NodeType::VariableDeclaration ? statement
        : c.statement == NodeType::ForStatement      ? statement->init()
                                                     : statement->left();
    ASSERT_EQ(declaration->type, NodeType::VariableDeclaration) << c.source;
    EXPECT_EQ(declaration->variable_kind(), c.kind) << c.source;
    EXPECT_EQ(declaration->declarations()[0]->id()->type, NodeType::Identifier) << c.source;
  }
  // A following "[", a line break, "in", a for-of's "of", a member access or nothing at all leaves
  // "using" an identifier.
  const char* identifiers[] = {
      "using[0] = 1;", "using [a] = b;", "using\nx = 1;", "await using\nx;", "using in o;",
      "for (using of x);", "for (using.x of y);", "using;", "await using;",
  };
  for (const char* source : identifiers) {
    Module m = parse_ok(source);
    const Node* statement = m.program().body_list()[0];
    const Node* head = statement->type == NodeType::ForOfStatement ? statement->left() : statement;
    EXPECT_NE(head->type, NodeType::VariableDeclaration) << source;
  }
}

TEST(Parser, DirectivesAndAutomaticSemicolons) {
  // The body has five statements: the directive, two lets, "++b" split off because no line break
  // may come before a postfix "++", and "return_ = a(b)", where the line break before "(" inserts
  // no semicolon.
  Module m = parse_ok("'use strict'\nlet a = 1\nlet b = a\n++b\nreturn_ = a\n(b)");
  NodeList body = m.program().body_list();
  ASSERT_EQ(body.size(), 5u);
  EXPECT_TRUE(body[0]->is_directive);
  EXPECT_EQ(body[3]->expression()->type, NodeType::UpdateExpression);
  EXPECT_EQ(body[4]->expression()->right()->type, NodeType::CallExpression);
}

TEST(Parser, ReportsEarlyErrors) {
  struct Case {
    const char* source;
    const char* message;
  };
  // Each source must fail with a message that contains the given text.
  const Case cases[] = {
      {"let a; let a;", "has already been declared"},
      {"let a; { var a; }", "has already been declared"},
      {"function f(a, a) {}", "Argument name clash"},
      {"delete x", "Deleting local variable"},
      {"var eval", "Binding eval"},
      {"arguments = 1", "Assigning to arguments"},
      {"010", "Octal literal"},
      {"'\\01'", "Octal literal"},
      {"return 1", "'return' outside of function"},
      {"break", "Unsyntactic break"},
      {"a: { continue a }", "Unsyntactic continue"},
      {"function f() { await x }", "Cannot use keyword 'await'"},
      {"function* g(a = yield) {}", "Yield expression cannot be a default value"},
      {"class A { m() { super() } }", "super() call outside constructor"},
      {"new.target", "'new.target' can only be used"},
      {"export { missing }", "Export 'missing' is not defined"},
      {"export default 1; export default 2", "Duplicate export 'default'"},
      {"class A { m() { this.#x } }", "Private field '#x' must be declared"},
      {"({__proto__: 1, __proto__: 2})", "Redefinition of __proto__"},
      {"class A { constructor() {} constructor() {} }", "Duplicate constructor"},
      {"1 = 2", "Invalid left-hand side"},
      {"({a = 1})", "Shorthand property assignments"},
      {"a ?? b || c", "cannot be mixed"},
      {"-a ** 2", "Unary operator used immediately before exponentiation"},
      {"with (a) {}", "'with' in strict mode"},
      {"`\\01`", "Bad escape sequence in untagged template"},
      {"/a{2,1}/", "numbers out of order"},
      {"/(?<n>a)(?<n>b)/", "Duplicate capture group name"},
      {"/\\p{Foo}/u", "Invalid property name"},
      {"x = 'unterminated", "Unterminated string constant"},
      {"if (a) function f() {}", "not allowed in this position"},
      {"{ import a from 'm' }", "may only appear at the top level"},
      {"using x;", "Missing initializer in using declaration"},
      {"for (await using x, y of z);", "Missing initializer in await using declaration"},
      {"if (a) using x = f();", "not allowed in single-statement positions"},
      {"switch (a) { case 1: using x = f(); }", "not allowed directly in a case clause"},
      {"for (using x in o);", "not allowed in for-in loops"},
      {"{ using x = 1; let x; }", "has already been declared"},
      {"for (a = 1 of b);", "Invalid left-hand side in for-loop"},
      {"x = () => {} ? 1 : 2", "Arrow function must be parenthesised"},
      {"async (a, ...b,) => {}", "Comma is not permitted after the rest element"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_module(c.source);
    ASSERT_FALSE(parsed.has_value()) << c.source;
    EXPECT_NE(parsed.error().message.find(c.message), std::string::npos)
        << c.source << " gave: " << parsed.error().message;
    // Whatever the error, its range lies within the source.
    EXPECT_LE(parsed.error().start, parsed.error().end);
    EXPECT_LE(parsed.error().end, std::string_view(c.source).size());
  }
}

// A shorthand default or a second __proto__ waits for its own literal to
// turn out an expression; a sibling target of any kind does not decide it.
TEST(Parser, CoverErrorsBelongToTheirOwnLiteral) {
  struct Case {
    const char* source;
    bool ok;
  };
  const Case cases[] = {
      {"({ a = 1, b: this.b } = opts);", true},
      {"[{x = 0}, obj.y] = arr;", true},
      {"[{a = 1}, ...b.c] = x;", true},
      {"for ({d = e, f: g.h} of []);", true},
      {"({__proto__: a, __proto__: b.c} = x);", true},
      {"[{__proto__: a, __proto__: b}, c = 1] = d;", true},
      {"x = [{a = 1}, b = 1];", false},
      {"({a = 1}, b = 1);", false},
      {"x = [{__proto__: a, __proto__: b}, c = 1];", false},
      {"[{a = 1}.x] = y;", false},
      {"[{a = 1}, b + c] = d;", false},
      {"class A extends B { constructor() { new super.x; new super[x]() } }", true},
      {"class A extends B { constructor() { new super() } }", false},
      {"class A extends B { constructor() { new super()() } }", false},
      // Identifiers of Unicode 15.1, 16 and 17; U+2E2F is Pattern_Syntax.
      {"var \U0002EBF0, \U00010D50, \U000323B0, a\U000323B0;", true},
      {"var \u2E2F;", false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_module(c.source);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.source << (parsed ? "" : ": " + parsed.error().message);
  }
}

// Comments are scanned in wide steps: wherever in a step the line break,
// the closing "*/" or a multi-byte character falls, the result is the same.
TEST(Parser, CommentsSeparateLinesWhereverTheirBytesFall) {
  // pad moves each special byte through every offset of a scanning step.
  for (size_t pad = 0; pad < 40; ++pad) {
    std::string fill(pad, 'x');
    // "a ++b" is no statement: a comment between counts only with a line break.
    for (std::string line_break : {"\n", "\r", "\xE2\x80\xA8"}) {
      // A block comment holding a line break separates lines, and so does a line comment ending at
      // one, so "++b" starts a statement.
      std::string broken = "a /*" + fill + line_break + fill + "* */ ++b";
      EXPECT_TRUE(parse_module(broken).has_value()) << broken;
      std::string after_line = "a //" + fill + "\xC3\xA9" + line_break + "++b";
      EXPECT_TRUE(parse_module(after_line).has_value()) << after_line;
    }
    // A "*" not followed by "/" and a multi-byte character neither end the comment nor break the
    // line, so "a ++b" remains and is refused.
    std::string flat = "a /*" + fill + "\xC3\xA9*" + fill + "*/ ++b";
    EXPECT_FALSE(parse_module(flat).has_value()) << flat;
    std::string open = "a /*" + fill + "*";
    auto unterminated = parse_module(open);
    ASSERT_FALSE(unterminated.has_value());
    EXPECT_EQ(unterminated.error().message, "Unterminated comment");
    EXPECT_EQ(unterminated.error().start, 2u);
    std::string bad = "a /*" + fill + "\xFF */";
    auto malformed = parse_module(bad);
    ASSERT_FALSE(malformed.has_value());
    EXPECT_EQ(malformed.error().start, 4 + pad) << bad;
  }
}

// Runs of white space are scanned in wide steps too: a line break
// anywhere in a run ends the line, and the run ends at its first other byte.
TEST(Parser, SpaceRunsSeparateLinesWhereverTheirBreakFalls) {
  for (size_t length = 1; length < 40; ++length) {
    // Odd lengths use spaces and even ones tabs; with no line break "a ++b" is refused.
    std::string flat = "a" + std::string(length, length % 2 ? ' ' : '\t') + "++b";
    EXPECT_FALSE(parse_module(flat).has_value()) << flat;
    for (size_t at = 0; at < length; ++at) {
      for (char line_break : {'\n', '\r'}) {
        std::string run(length, ' ');
        run[at] = line_break;
        std::string broken = "a" + run + "++b";
        auto parsed = parse_module(broken);
        ASSERT_TRUE(parsed.has_value()) << broken;
        ASSERT_EQ(parsed->program().body_list().size(), 2u);
        // The second statement starts at "++", after the whole run, whichever byte of the run is
        // the break.
        EXPECT_EQ(parsed->program().body_list()[1]->start, 1 + length);
      }
    }
  }
  // What follows a line's indentation decides whether the line break ends
  // a statement.
  struct Follow {
    const char* text;
    uint32_t statements;
  };
  // A "(", "[", ".", template or "/" continues the expression across the line break as a call,
  // member, tagged template or division; a name, an escaped name, "++" or a comment followed by a
  // name starts a new statement.
  for (const Follow& follow : {Follow{"b", 2}, Follow{"(b)", 1}, Follow{"[b]", 1}, Follow{".b", 1},
                               Follow{"++b", 2}, Follow{"/b/g", 1}, Follow{"// c\n b", 2},
                               Follow{"\xC3\xA9", 2}, Follow{"`b`", 1}, Follow{"\\u0062", 2}}) {
    // A bare break, a break before tabs, a break before a long run of spaces, and a CR LF among
    // other white space.
    const std::string indentations[] = {"\n", "\n\t\t", "\n" + std::string(20, ' '), "\n \r\n\t"};
    for (const std::string& indentation : indentations) {
      std::string source = "a" + indentation + follow.text;
      auto parsed = parse_module(source);
      ASSERT_TRUE(parsed.has_value()) << source;
      EXPECT_EQ(parsed->program().body_list().size(), follow.statements) << source;
    }
  }
}

TEST(Parser, RejectsMalformedUtf8) {
  // An incomplete sequence inside a string, a bad byte in a comment, and a malformed sequence in
  // the bare source.
  for (std::string source : {std::string("x = '\xC3'"), std::string("/* \xFF */"), std::string("\xED\xA0\x80")}) {
    EXPECT_FALSE(parse_module(source).has_value());
  }
}

TEST(Parser, DeepNestingIsAnErrorNotACrash) {
  // Each shape opened 100000 times around "x" goes far past the default max_depth of 1000 and must
  // yield an error rather than exhaust the stack.
  const std::pair<std::string, std::string> shapes[] = {
      {"(", ")"}, {"[", "]"}, {"{a:", "}"}, {"!", ""}, {"a=", "0"}, {"`${", "}`"},
      {"function f(){", "}"}, {"{", "}"}, {"x=>", "0"}, {"class A extends (", "){}"},
      {"if(1)", ";"}, {"-", "1"}, {"new ", "X"}, {"a?b:", "c"}, {"[...", "]"},
  };
  for (const auto& [open, close] : shapes) {
    std::string source;
    for (int i = 0; i < 100000; ++i) source += open;
    source += "x";
    for (int i = 0; i < 100000; ++i) source += close;
    auto parsed = parse_module(source);
    ASSERT_FALSE(parsed.has_value()) << open;
  }
  // Operands of tighter or right-associative operators nest.
  for (const char* link : {"**a", "=a", "?a:"}) {
    std::string source = "a";
    for (int i = 0; i < 100000; ++i) source += link;
    source += "a";
    EXPECT_FALSE(parse_module(source).has_value()) << link;
  }
  // Nested groups in a regular expression are limited too.
  auto regexp = parse_module("/" + std::string(100000, '(') + std::string(100000, ')') + "/");
  EXPECT_FALSE(regexp.has_value());
  // Moderate nesting is fine.
  EXPECT_TRUE(parse_module(std::string(200, '(') + "x" + std::string(200, ')')).has_value());
}

// Every field of a subtree, children included, as one line per node.
void dump_tree(const Node* n, std::string& out) {
  // Null children print as "-"; the recursion goes as deep as the tree.
  if (!n) {
    out += "-\n";
    return;
  }
  out += std::to_string(static_cast<int>(n->type)) + " " + std::to_string(static_cast<int>(n->op)) +
         " " + std::to_string(n->subkind) + " " + std::to_string(n->start) + "-" +
         std::to_string(n->end) + " ";
  // Each flag prints as one digit in a fixed order, so two dumps differ wherever any field does.
  for (bool flag : {n->computed, n->optional, n->shorthand, n->method, n->is_static, n->is_async,
                    n->is_generator, n->is_expression, n->prefix, n->delegate, n->is_await, n->tail,
                    n->has_cooked, n->is_directive}) {
    out += flag ? '1' : '0';
  }
  out += " [" + std::string(n->text) + "] [" + std::string(n->text2) + "] " +
         std::to_string(n->number) + "\n";
  for (const Node* child : {n->a, n->b, n->c, n->d}) dump_tree(child, out);
  for (const NodeList* list : {&n->list, &n->list2}) {
    out += "list " + std::to_string(list->count) + "\n";
    for (const Node* item : *list) dump_tree(item, out);
  }
}

// The declaration's head is set up without being lexed; the tree, and
// whether the text parses at all, are those of the ordinary parse.
TEST(Parser, SingleAsyncFunctionModuleParsesAsTheModule) {
  // The two deep bodies differ by one level of nesting, so both parses must draw the depth limit
  // at the same place.
  const std::string deep_body = std::string(498, '[') + std::string(498, ']');
  const std::string too_deep_body = std::string(499, '[') + std::string(499, ']');
  // Some bodies close the function early or leave it open, and others use module-only or
  // function-only constructs, so the fast path must accept and refuse exactly where the ordinary
  // parse does.
  const std::string bodies[] = {
      "", "\n", "a", "return x", "await load(id); saved = true", "'use strict'; a", "\"x\"\n;b",
      "const { x, y } = $event.detail; move(x, y)", "var f; let g; function h() {}",
      "let async_fn = arguments.length", "new.target", "super.x", "yield", "await", "import('x')",
      "let a; let a;", "var a; { let a; } var a", "x // note\n", "/re/g.test(s)", "`${a}` + b",
      "} function g() {", "} {", "}", "{", "return (\n1\n); ", "return (\na; b\n); ",
      "label: for (;;) break label", "class C { #p = 1; m() { return this.#p } }",
      "export const x = 1", "import x from 'y'", "let __f__ = 1; __f__", deep_body, too_deep_body,
  };
  struct Head {
    std::string head, tail;
    bool shaped;  // the declaration shape that skips the head
  };
  // Names such as let, await and eval fit the shape and test that the fast path applies the
  // ordinary binding rules; a doubled space, a leading digit or a missing async leaves the head
  // unshaped.
  const Head heads[] = {
      {"async function __f__() {", "}", true},    {"async function __f__() {\n", "\n}", true},
      {"async function $() {", "\n}", true},     {"async function let() {", "}", true},
      {"async function await() {", "}", true},    {"async function eval() {", "}", true},
      {"async function f()  {", "}", false},      {"async  function f() {", "}", false},
      {"async function 1f() {", "}", false},      {"function f() {", "}", false},
  };
  for (const auto& [head, tail, shaped] : heads) {
    for (const std::string& body : bodies) {
      auto ordinary = parse_module({head, body, tail});
      auto fast = parse_single_async_function_module({head, body, tail});
      // The ordinary parse may read on past the declaration; the shaped
      // texts that do are refused here.
      bool one_declaration = ordinary && ordinary->program().body_list().size() == 1;
      // A shaped text is accepted only when the ordinary parse gives exactly one statement; an
      // unshaped one falls back and must match the ordinary result either way.
      ASSERT_EQ(fast.has_value(), shaped ? one_declaration : ordinary.has_value())
          << head << body << tail;
      if (!fast) continue;
      std::string want, got;
      // Since the fast parse succeeded, the ordinary one did too, and the full dumps of both trees
      // must match.
      dump_tree(&ordinary->program(), want);
      dump_tree(&fast->program(), got);
      EXPECT_EQ(got, want) << head << body << tail;
      if (!shaped) continue;
      // A caller that checked its head once gets the same tree.
      size_t name_end = single_function_name_end(head);
      ASSERT_NE(name_end, 0u) << head;
      auto known = parse_single_async_function_module({head, body, tail}, name_end);
      ASSERT_TRUE(known.has_value()) << head << body << tail;
      std::string known_tree;
      dump_tree(&known->program(), known_tree);
      EXPECT_EQ(known_tree, want) << head << body << tail;
    }
    // single_function_name_end() recognises exactly the heads marked shaped.
    EXPECT_EQ(single_function_name_end(head) != 0, shaped) << head;
  }
}

// A long left-deep chain is no nesting: it parses, and the walk and the scope
// analysis follow it without recursing per link.
TEST(Parser, LongFlatChainsAreNoNesting) {
  // Each link repeated 100000 times builds a left-deep chain, which the depth limit does not
  // count.
  for (const char* link : {"+a", "&&a", "||a", " in o", ".b", "()", "[c]", "`t`", "?.b", "(x)"}) {
    std::string source = "a";
    for (int i = 0; i < 100000; ++i) source += link;
    auto parsed = parse_module(source);
    ASSERT_TRUE(parsed.has_value()) << link << ": " << parsed.error().message;
    auto scopes = analyze_scopes(parsed->program());
    ASSERT_TRUE(scopes.has_value()) << link;
    size_t references = scopes->unresolved_references().size();
    EXPECT_GE(references, 1u) << link;
    struct Counter : Visitor {
      size_t entered = 0, left = 0;
      bool enter(const Node&) override { return ++entered, true; }
      void leave(const Node&) override { ++left; }
    } counter;
    walk(parsed->program(), counter);
    // Every link adds at least one node, and every node entered is also left, so the walk is
    // complete.
    EXPECT_GT(counter.entered, 100000u) << link;
    EXPECT_EQ(counter.entered, counter.left) << link;
  }
  // References keep their source order along a chain.
  auto parsed = parse_module("a + b.c(d)[e] && f`${g}` || h");
  ASSERT_TRUE(parsed.has_value());
  auto scopes = analyze_scopes(parsed->program());
  ASSERT_TRUE(scopes.has_value());
  std::string names;
  for (const Reference* r : scopes->unresolved_references()) names += r->identifier->name();
  // c is a property name, not a reference, so it is missing from the expected names.
  EXPECT_EQ(names, "abdefgh");
}

class CallCounter : public Visitor {
 public:
  // Records each call's callee type and each assignment's operator, in walk order.
  void visit_call(const Node& call) override { calls.push_back(call.callee()->type); }
  void visit_assignment(const Node& a) override { operators.push_back(std::string(operator_text(a.op))); }
  std::vector<NodeType> calls;
  std::vector<std::string> operators;
};

TEST(Walk, HooksAtCallsAndAssignments) {
  Module m = parse_ok("f(a = 1); o?.m(); class C { x = () => g(b += 2) }");
  CallCounter counter;
  walk(m.program(), counter);
  // The calls are f(...), o?.m() and g(...) inside the class field's arrow; the assignments are
  // the "=" in f's argument and the "+=" in g's.
  EXPECT_EQ(counter.calls.size(), 3u);
  EXPECT_EQ(counter.operators, (std::vector<std::string>{"=", "+="}));
}

}  // namespace
}  // namespace dravo::javascript
