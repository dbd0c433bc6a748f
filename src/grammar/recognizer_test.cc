// The memos that keep hostile input linear must not change any result.

#include "grammar/recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/span_format_for_test.h"

namespace dravo::grammar::internal {
namespace {

// Joins `times` copies of `piece`; a `times` of zero or less gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Both parses keep the default summarised attempts and no span limit, so only the memos differ.
// Success or failure is asserted first, because reading `nodes()` on one side and `error()` on the
// other would be invalid if they disagreed. A successful pair must have identical node lists, and
// a failed pair identical errors.
void expect_same_with_and_without_memos(Rule start, const std::string& input) {
  auto with = Recognizer(input, {.memoize = true}).parse(start);
  auto without = Recognizer(input, {.memoize = false}).parse(start);
  ASSERT_EQ(with.has_value(), without.has_value()) << testing::quoted(input);
  if (with) {
    EXPECT_EQ(with->nodes(), without->nodes()) << testing::quoted(input);
  } else {
    EXPECT_EQ(with.error(), without.error()) << testing::quoted(input);
  }
}

// Each string in the instantiation below becomes its own test case.
class MemoEquivalence : public ::testing::TestWithParam<std::string> {};

TEST_P(MemoEquivalence, SameTreeOrError) {
  expect_same_with_and_without_memos(Rule::template_, GetParam());
}

// Each input repeats an opener whose close never comes, or comes only at the very end. This covers
// script, style, title, textarea and raw bodies, HTML and template comments, one-quote and
// triple-quote strings, and attribute values. A later start position would then rescan the same
// unclosed body, which is exactly what the memos skip.
INSTANTIATE_TEST_SUITE_P(
    Hostile, MemoEquivalence,
    ::testing::Values(
        repeat("<script>", 50), repeat("<script>a", 50) + "</script>",
        repeat("<script>{{", 20) + "</script>", repeat("<style><title>x", 30),
        repeat("<script>x<a b{{>", 20), repeat("<script>{{ '<script>' }}", 10),
        repeat("<textarea>{# c #}<textarea>", 10) + "{{",
        repeat("<d-raw>", 40), repeat("<d-raw>a", 20) + "</d-raw>" + repeat("<d-raw>", 5),
        repeat("<!-- >", 40), repeat("<!-- a --> <!--", 10), repeat("<!", 10),
        "{{ \"" + repeat("\\\"", 40) + " }}", "{{ '" + repeat("\\'", 40) + " }}",
        "{{ " + repeat("\"a\\\" ", 30) + "}}", repeat("{{ \"\"\" }}", 20),
        repeat("{{ '''x }}", 20), repeat("{# a ", 20), repeat("<a b=\"", 20),
        repeat("<a b='x' c=\"", 10) + ">", repeat("<script></script a=\"", 10),
        repeat("<title>a</title x='</title>'", 10) + ">",
        repeat("<script>a</script {# ", 10) + "#}>"));

// The limit works on spans held at once, not on spans in the final tree. Failed alternatives push
// spans that `sequence` and `rule` later truncate.
TEST(RecognizerTest, SpanBudgetStopsTheParse) {
  std::string input = "ab {{ xyz }}";
  // 11 spans in the tree, and at most 14 at a time while alternatives fail.
  auto fits = Recognizer(input, {.memoize = true, .max_spans = 14}).parse(Rule::template_);
  EXPECT_TRUE(fits.has_value());
  // `rule` refuses to push when `spans_.size()` already equals the limit. With a limit of 8, the
  // rule that would need the ninth span aborts at its own start offset. `parse` checks the abort
  // before it would rerun with lists, so the error carries the span message rather than expected
  // rules.
  auto too_many = Recognizer(input, {.memoize = true, .max_spans = 8}).parse(Rule::template_);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(grammar_error_message(too_many.error()), kTooManySpansMessage);
  EXPECT_EQ(too_many.error().start, 8u);  // "z", whose span did not fit
}

// A parse that keeps only the furthest attempt offset, and takes the
// shortcuts that allows, gives what a parse with the full lists gives.
TEST(SummarizedAttemptsTest, SameTreeOrError) {
  // The mix includes whole documents that parse, inputs cut off mid-tag, mid-expression and
  // mid-container, and non-ASCII bytes. Failures in both the tree and the error path are therefore
  // compared.
  const std::vector<std::string> inputs = {
      "", "text only", "<div class=\"a {{ b }}\" #d-key='k' c=d>x</div>",
      "<br/><img src=x /></p>", "<!-- c --><!doctype html><?pi?>",
      "<script>if (a < b) { f('</div>'); }</script><STYLE>p{}</STYLE>",
      "<textarea>{{ t }}</textarea><title>{# c #}T</title><d-raw>{{ x }}</d-raw>",
      "{{ [x for x in \"}}\" if x != '{'] }} {{ {'k': {1: 2}} # c\n }}",
      "<div {# c #} a {# d #}>", "</ div>", "<div a=", "{{ x", "<scr", "<d-raw>a",
      "{{ \u00e9\u00e8 + x\xff }}", "a < b <3 {x} }}", "<title>a</title x='</title>'>",
      repeat("<li d-for=\"i in items\">{{ i.name }}</li>\n", 20),
      repeat("{{ ", 300) + "x"};
  for (const std::string& input : inputs) {
    // A limit of 9 or 40 makes the parse abort at different depths. `failed_quickly` and
    // `fast_path_open` refuse their shortcuts once the span count comes within 8 of the limit. So
    // the abort offset must match the one from the full rule path.
    for (std::size_t max_spans : {std::size_t{SIZE_MAX}, std::size_t{9}, std::size_t{40}}) {
      // With summarised attempts, a failed parse reruns internally with lists. This run is
      // therefore compared against one that kept lists from the start.
      auto summarized = Recognizer(input, {.max_spans = max_spans}).parse(Rule::template_);
      auto full = Recognizer(input, {.max_spans = max_spans, .summarize_attempts = false})
                      .parse(Rule::template_);
      ASSERT_EQ(summarized.has_value(), full.has_value()) << testing::quoted(input);
      if (summarized) {
        EXPECT_EQ(summarized->nodes(), full->nodes()) << testing::quoted(input);
      } else {
        EXPECT_EQ(summarized.error(), full.error()) << testing::quoted(input);
      }
    }
  }
}

// Every short text over the bytes that start or end markup and template
// forms, alone and before a tag: how an element starts decides which
// alternatives a summarised parse skips.
TEST(SummarizedAttemptsTest, SameTreeOrErrorForEveryElementStart) {
  // These are the bytes that open or close markup and template forms, plus a few letters, a space
  // and "=".
  const std::string bytes = "<!?{#/-}>dsStx =\"";
  std::vector<std::string> starts = {""};
  // Builds every string of length 0 to 3 over `bytes`. Each pass extends only strings one byte
  // shorter than `length`, and only those that existed before the pass. For example, the length-1
  // pass turns "" into one string per byte.
  for (int length = 1; length <= 3; ++length) {
    const std::size_t before = starts.size();
    for (std::size_t i = 0; i < before; ++i) {
      if (starts[i].size() + 1 != static_cast<std::size_t>(length)) continue;
      for (char byte : bytes) starts.push_back(starts[i] + byte);
    }
  }
  for (const std::string& start : starts) {
    // Each start is tried alone, after text and before a complete tag, and before
    // "cript>b</script>". The last context lets a start ending in "<s" open a real script
    // container.
    for (const std::string& input : {start, "a" + start + "<p>", start + "cript>b</script>"}) {
      auto summarized = Recognizer(input, {}).parse(Rule::template_);
      auto full = Recognizer(input, {.summarize_attempts = false}).parse(Rule::template_);
      ASSERT_EQ(summarized.has_value(), full.has_value()) << testing::quoted(input);
      if (summarized) {
        // The asserts stop at the first mismatching input rather than repeating failures for
        // thousands of inputs.
        ASSERT_EQ(summarized->nodes(), full->nodes()) << testing::quoted(input);
      } else {
        ASSERT_EQ(summarized.error(), full.error()) << testing::quoted(input);
      }
    }
  }
}

// The shapes that a parse without lists records in one pass (tags with
// simple attributes, plain expressions, closed strings and comments), the
// shapes beside them that take the general path, and every prefix of each,
// where the one-pass shapes break off.
TEST(SummarizedAttemptsTest, SameTreeOrErrorForOnePassShapes) {
  const std::vector<std::string> shapes = {
      "<div class=\"a b\" id='c' data-x=plain #d-key=\"item.id\" hidden>t</div>",
      "<p  a = \"x\"\t\n b\n=\ny >x</p >", "<input disabled /><br/><img src=/a/b.png/>",
      "<a b=\"{{ x }}\" c='{# y #}' d={{z}}>", "<a b=\"x\"c=d>", "<a b= >", "<a b=\"x>",
      "<a {# c #} b>", "<a b{# c #}=d>", "<a b=c{# d #}>", "</a b=c>", "</a/>", "<a/ >",
      "<a <b>", "<a =b>", "<a \"b\">", "<a #d->", "<a #d-x=1 #d-=2>", "<A-b.c_d:e>",
      "<script type=\"module\" async>if (a</b) {}</script >", "<title lang=en>T {{ t }}</title>",
      "<textarea name='t'>{{ v.get('t', '') }}</textarea x=1>", "<d-raw a=b>{{ x }}</d-raw>",
      "<style>p{}</style><script>a</scriptx></script>", "<title>{# c #}a{{b}}</TITLE>",
      "<script>{{ a }</script>", "<textarea>{{ 'x }}</textarea>", "<script></div></script>",
      "{{ a.b(c)[d] + 1 }}", "{{}}", "{{ }}", "{{ a } }}", "{{ a }", "{{ a\u00e9 }}",
      "{{ f('x', \"y\\\"z\") }}", "{{ 'a' 'b' \"\" '' }}", "{{ '''a''' + \"\"\"b\"\"\" }}",
      "{{ 'unclosed }}", "{{ \"a\\", "{{ {'k': v} }}", "{{ a # c\n }}", "{{ a }}}",
      "{# c #}", "{# c", "{#}", "{# a #}{# b #}", "{x} {{ y }} <z", "a < b {# c #} > d"};
  std::vector<std::string> inputs;
  for (const std::string& shape : shapes) {
    // Every prefix is tried, from the empty string to the whole shape. This exercises each place
    // where a one-pass shape breaks off and must leave state as the general path would.
    for (std::size_t cut = 0; cut <= shape.size(); ++cut) inputs.push_back(shape.substr(0, cut));
    // Embedding the shape between text and a following tag checks that the offset and furthest
    // attempt it leaves behind feed later elements correctly.
    inputs.push_back("x " + shape + " <p a=b>{{ c }}</p>");
  }
  for (const std::string& input : inputs) {
    for (std::size_t max_spans : {std::size_t{SIZE_MAX}, std::size_t{7}, std::size_t{12},
                                  std::size_t{20}}) {
      auto summarized = Recognizer(input, {.max_spans = max_spans}).parse(Rule::template_);
      auto full = Recognizer(input, {.max_spans = max_spans, .summarize_attempts = false})
                      .parse(Rule::template_);
      ASSERT_EQ(summarized.has_value(), full.has_value()) << testing::quoted(input);
      if (summarized) {
        ASSERT_EQ(summarized->nodes(), full->nodes()) << testing::quoted(input);
      } else {
        ASSERT_EQ(summarized.error(), full.error()) << testing::quoted(input);
      }
    }
  }
}

// The fields are rule, start, end and the index one past the node's last descendant. `rule` sets
// that last field to `spans_.size()` after a match, so here every node covers the rest of the
// list.
TEST(ParseTreeTest, KeepsTheNodesItIsGiven) {
  const std::vector<SpanNode> nodes = {{Rule::template_, 0, 2, 3},
                                       {Rule::template_element, 0, 2, 3},
                                       {Rule::text, 0, 2, 3}};
  ParseTree tree("ab", nodes);
  EXPECT_EQ(tree.nodes(), nodes);
  EXPECT_EQ(tree.node_count(), 3u);
  EXPECT_EQ((*tree.root().children().begin()).text(), "ab");
}

TEST(MemoEquivalenceTest, FillData) {
  // Parsing starts at `fill_data_pattern` rather than `template_`. The malformed patterns "{ a,, b
  // }" and "{ a as }" make the errors part of the comparison.
  for (std::string input : {"{ a, b as c, **d }", "{ a,, b }", "  x  ", "{ a as }"}) {
    expect_same_with_and_without_memos(Rule::fill_data_pattern, input);
  }
}

}  // namespace
}  // namespace dravo::grammar::internal
