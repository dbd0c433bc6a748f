/*
 * Checks that both readers accept only texts the full analysis treats the same way, and that they
 * report the same names. Fixed lists cover the cases a reader must accept or refuse, and random
 * texts built from tokens probe the rest. Each text read as simple goes through
 * `transform_expression`, or for loops through `full_loop`, and the name lists must be equal,
 * order included.
 */
#include "sandbox/simple_expression.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "sandbox/parse.h"
#include "sandbox/rewriter.h"
#include "sandbox/transform.h"

namespace dravo::sandbox {
namespace {

// A text read as simple must get from the rewrite exactly the names read,
// and nothing else: no assigned names, no comments, no failure.
void expect_same_as_rewrite(const std::string& source, const std::vector<NameRecord>& names) {
  auto full = transform_expression(source);
  // The streamed message, and so `error()`, is evaluated only when the assertion fails, that is
  // only when there is no value.
  ASSERT_TRUE(full.has_value()) << "'" << source << "' read as simple: " << full.error();
  EXPECT_EQ(full->variable_references, names) << source;
  EXPECT_TRUE(full->assigned_names.empty()) << source;
  EXPECT_TRUE(full->comments.empty()) << source;
}

TEST(SimpleExpression, ReadsTheNamesOfCommonTemplateExpressions) {
  // Trailing spaces, trailing commas, chained conditionals and empty slice parts each reach a
  // separate branch of the reader.
  const char* const simple[] = {
      "user",
      " item.id ",
      "values['f1']",
      "labels.get('f1', \"Field\") ",
      "headings[12].title()",
      "errors['f1'] | join(', ')",
      "opt.value == values['s1']",
      "item.count > 0 and not hidden",
      "a not in b or c is not None",
      "format_price(row.price, currency=cur, )",
      "-(a + b) ** ~c // d",
      "match.type(_)",
      "{'active': item.id == current, 'off': not on, }",
      "[a, (b, c), {d}, {}, []]",
      "(a,)",
      "rows[:3] + rows[a:b:-1] + rows[::]",
      "'on' if a.b == c else 'off' if d else f(x if y else z, k=u if v else w)",
  };
  for (const char* source : simple) {
    std::vector<NameRecord> names;
    ASSERT_TRUE(read_simple_expression(source, names)) << source;
    expect_same_as_rewrite(source, names);
  }
}

TEST(SimpleExpression, LeavesEverythingElseToTheFullAnalysis) {
  // Each text trips a different refusal, for example "a, b" leaves a comma where the end must be,
  // "()" gives `expression` a closing paren, "[a][0]" puts a trailer after a display, and "01" has
  // a leading zero.
  const char* const not_simple[] = {
      "",  "  ",  "a # note",  "a\n+ b",  "a\tb",  "é",  "a if b",  "a if b else",  "lambda: a",
      "a, b",  "()",  "[a][0]",  "{**a}",  "[*a]",  "{a: b, c}",  "{a, b: c}",  "a[1, 2]",
      "a[b:=c]",  "a[1:2:3:4]",  "a[]",  "f(*a)",  "f(**a)",  "f(a=1, a=2)",
      "f(a=1, b)",  "f(x for x in y)",  "a := 1",  "'a' 'b'",  "f'{a}'",  "'\\n'",  "'a",
      "01",  "1.5",  "1e3",  "0x1",  "1_0",  "1j",  "1if a else b",  "'a'.join(b)",
      "1(a)",  "a.not",  "a not b",  "a == not b",  "-not a",  "a.1",  "a) + (b",
      "await a",  "yield",  "__debug__",  "a = b",  "a += b",  "a <> b",  "a -> b",  "a !b",
      "a ! = b",  "...",  "a..b",  "f(True=1)",
  };
  for (const char* source : not_simple) {
    std::vector<NameRecord> names;
    EXPECT_FALSE(read_simple_expression(source, names)) << source;
  }
}

TEST(SimpleExpression, EveryTextReadAsSimpleMatchesTheRewrite) {
  // Random texts from the pieces the reader knows and some it does not; most
  // are no valid Python, and those must never be read as simple.
  const char* const pieces[] = {
      "a", "bc", "_", "True", "None", "not", "and", "or", "in", "is", "if", "else", "for", "lambda",
      "0", "12", "00", "1.", "'s'", "\"t\"", "'", "+", "-", "~", "*", "**", "/", "//", "%",
      "@", "&", "|", "^", "<", ">", "<=", ">=", "==", "!=", "<<", ">>", "=", "!", ".", ",",
      "(", ")", "[", "]", "{", "}", ":", " ", "  ", "#", "\n", "x",
  };
  // A fixed seed makes the random texts the same on every run, so any failure can be repeated.
  std::mt19937 random(22);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 12);
  int simple = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string source;
    for (int n = length(random); n > 0; --n) {
      source += pieces[piece(random)];
      // Pieces joined without a space can merge into one token, such as "=" and "=" into "==" or
      // "a" and "bc" into "abc".
      if (random() % 2) source += ' ';
    }
    std::vector<NameRecord> names;
    if (!read_simple_expression(source, names)) continue;
    ++simple;
    expect_same_as_rewrite(source, names);
    // Stopping at the first mismatch keeps a single bug from giving thousands of failures.
    if (HasFailure()) return;
  }
  // Makes sure the pieces yield enough simple texts for the comparison to test something.
  EXPECT_GT(simple, 1000);
}

// The loop clause as the full analysis sees it: the clauses of the generator
// "(None for " each "\n)", the reads of each part found by the rewriter.
std::optional<SimpleLoop> full_loop(const std::string& each) {
  namespace ps = python_syntax;
  // The length of "(None for ", so subtracting it turns offsets in `wrapped` into offsets in
  // `each`.
  constexpr uint32_t kPrefix = 10;
  // The newline lets a trailing comment in `each` end before the closing paren.
  const std::string wrapped = "(None for " + each + "\n)";
  auto parsed = parse_python_expression(wrapped, each, kPrefix);
  if (!parsed) return std::nullopt;
  const ps::GeneratorExp* generator = parsed->expression.as<ps::GeneratorExp>();
  // A second "for" clause, as in "x in y for z in x", gives two generators and counts as not a
  // loop clause.
  if (!generator || generator->generators.size() != 1) return std::nullopt;
  ps::Comprehension& clause = parsed->expression.as<ps::GeneratorExp>()->generators[0];
  auto record = [&](uint32_t start, uint32_t end) {
    return NameRecord{wrapped.substr(start, end - start), start - kPrefix, end - kPrefix,
                      {1, start - kPrefix + 1}};
  };
  SimpleLoop loop;
  // A single target, or the elements of a tuple target. An attribute, subscript or starred element
  // fails the `Name` check below.
  std::vector<const ps::Expr*> targets = {clause.target.get()};
  if (const ps::Tuple* tuple = clause.target->as<ps::Tuple>()) {
    targets.clear();
    for (const ps::Expr& element : tuple->elements) targets.push_back(&element);
  }
  for (const ps::Expr* target : targets) {
    if (!target->as<ps::Name>()) return std::nullopt;
    loop.targets.push_back(record(target->range.start, target->range.end));
  }
  // For a condition, reads whose text matches a target are dropped, as `read_loop` does. For "x in
  // a in b if not x if x.y or z" the reads come out as a, b, z.
  auto reads = [&](ps::Expr& part, bool own_targets) {
    // Built with rewrite off, so the transformer only records names and the parsed tree stays as
    // it is.
    SandboxTransformer transformer(0, /*rewrite=*/false);
    transformer.visit_expr(part);
    if (transformer.error()) return false;
    for (const RecordedName& name : transformer.variable_references()) {
      NameRecord read = record(name.start, name.end);
      bool bound = false;
      for (const NameRecord& target : loop.targets) bound |= target.content == read.content;
      if (!own_targets || !bound) loop.reads.push_back(std::move(read));
    }
    return true;
  };
  if (!reads(*clause.iter, false)) return std::nullopt;
  for (ps::Expr& condition : clause.ifs) {
    if (!reads(condition, true)) return std::nullopt;
  }
  return loop;
}

TEST(SimpleExpression, LoopClauses) {
  const char* const simple[] = {
      "item in items",
      " row, total in zip(rows[3], totals[3]) if row.visible ",
      "x in a in b if not x if x.y or z",
      "opt in options[1]",
  };
  for (const char* each : simple) {
    SimpleLoop loop;
    ASSERT_TRUE(read_simple_loop(each, loop)) << each;
    auto full = full_loop(each);
    ASSERT_TRUE(full.has_value()) << each;
    EXPECT_EQ(loop.targets, full->targets) << each;
    EXPECT_EQ(loop.reads, full->reads) << each;
  }
  // "x" has no "in", "(x, y) in z" puts parens around its targets, "x.a in y" and "True in y" have
  // targets that are not plain names, and "x in y if a else b" is a conditional the clause cannot
  // hold.
  const char* const not_simple[] = {
      "",  "x",  "x in",  "x, in y",  "(x, y) in z",  "*x in y",  "x in y for z in x",
      "x in y if",  "x in y else z",  "x in y if a else b",  "x.a in y",  "x[0] in y",  "True in y",  "x in y # c",
  };
  for (const char* each : not_simple) {
    SimpleLoop loop;
    EXPECT_FALSE(read_simple_loop(each, loop)) << each;
  }
}

TEST(SimpleExpression, EveryLoopReadAsSimpleMatchesTheFullAnalysis) {
  const char* const pieces[] = {
      "a", "b", "c", "True", "not", "and", "or", "in", "in", "is", "if", "if", "else", "for", "0",
      "'s'", "+", "-", "==", "<", ",", ",", ".", "(", ")", "[", "]", "=", " ", "a.b",
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 10);
  int simple = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string each;
    for (int n = length(random); n > 0; --n) {
      each += pieces[piece(random)];
      if (random() % 2) each += ' ';
    }
    // Random pieces seldom start with a name followed by "in". The prefix on half of the texts
    // makes many of them reach the iterable and the conditions.
    if (i % 2) each = "a in " + each;
    SimpleLoop loop;
    if (!read_simple_loop(each, loop)) continue;
    ++simple;
    auto full = full_loop(each);
    ASSERT_TRUE(full.has_value()) << "'" << each << "' read as simple";
    EXPECT_EQ(loop.targets, full->targets) << each;
    EXPECT_EQ(loop.reads, full->reads) << each;
    if (HasFailure()) return;
  }
  EXPECT_GT(simple, 1000);
}

TEST(SimpleExpression, LongFlatChainsAndDeepNesting) {
  // Forty operands stay at depth zero, so a long flat chain is still read as simple.
  std::string chain = "a0";
  for (int i = 1; i < 40; ++i) chain += " + a" + std::to_string(i);
  std::vector<NameRecord> names;
  ASSERT_TRUE(read_simple_expression(chain, names));
  expect_same_as_rewrite(chain, names);
  // Beyond the reader's bounds the full analysis decides.
  EXPECT_FALSE(read_simple_expression(std::string(40, '(') + "a" + std::string(40, ')'), names));
  // These 301 bytes exceed the 256-byte length limit, even though the text is only one name.
  EXPECT_FALSE(read_simple_expression(std::string(300, ' ') + "a", names));
}

}  // namespace
}  // namespace dravo::sandbox
