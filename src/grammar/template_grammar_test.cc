/*
 * Checks TemplateGrammar::parse by parsing inputs from a chosen start rule and comparing the
 * result with expected text. Accepted cases start at Rule::template_ and are rendered by
 * format_spans with python_expr collapsed to its text; PythonCase inputs start at
 * template_expression and show the inner python_expr uncollapsed. Rejected cases compare the byte
 * offset and message of the GrammarError. The standalone tests cover error rendering, line and
 * column positions, start rule behaviour, the brace nesting limit and malformed UTF-8.
 */
#include "grammar/template_grammar.h"

#include <gtest/gtest.h>

#include <string>

#include "grammar/span_format_for_test.h"

namespace dravo::grammar {
namespace {

using testing::format_spans;

// One TemplateAccepts case. The input is parsed from Rule::template_, and the result must equal
// `tree` exactly as format_spans writes it, spaces and escapes included.
struct Accepted {
  // Passed to parse as a string_view; the tree refers to it, which holds because GetParam()
  // returns the stored parameter for the whole test.
  std::string input;
  std::string tree;  // python_expr spans collapsed to their text
};

// googletest finds this overload by argument lookup to name a parameter in failure output. Only
// the input is printed, quoted so that newlines, tabs and quotes show as escapes.
void PrintTo(const Accepted& c, std::ostream* os) { *os << testing::quoted(c.input); }

// Fixture for table-driven accept cases; each INSTANTIATE_TEST_SUITE_P below adds one named group
// of Accepted values.
class TemplateAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(TemplateAccepts, SpanTree) {
  // GetParam().input is passed directly, so the tree's text stays valid for the rest of the test
  // body.
  auto tree = TemplateGrammar::parse(Rule::template_, GetParam().input);
  // ASSERT stops the test on failure, so spans() is never read from an error. googletest builds
  // the streamed message only when the assertion fails, so error() is only called when there is no
  // value.
  ASSERT_TRUE(tree.has_value()) << fmt_grammar_error(tree.error());
  // Collapsing python_expr writes each expression as one quoted text instead of its many pieces.
  // With that, "{{ x }}" becomes template_expression(python_expr"x ").
  EXPECT_EQ(format_spans(tree->spans(), {Rule::python_expr}), GetParam().tree);
}

// Wraps the tree of a template made of one element.
std::string one(const std::string& element) {
  // A template of a single element always renders as its root `template`, one template_element,
  // then an empty EOI span; one("text\"a\"") gives template(template_element(text"a") EOI"").
  return "template(template_element(" + element + ") EOI\"\")";
}

// Comments, directives and processing instructions. "<!--->" is a directive rather than a comment,
// so the dashes of "<!--" do not also count toward the closing "-->". "<!DOCTYPE html>" and "<!>"
// are also read as directives up to the first ">".
INSTANTIATE_TEST_SUITE_P(
    Document, TemplateAccepts,
    ::testing::Values(
        Accepted{"", "template(EOI\"\")"},
        Accepted{"<!---->", one("html_comment(html_comment_content\"\")")},
        Accepted{"<!-- a --> b",
                 "template(template_element(html_comment(html_comment_content\" a \")) "
                 "template_element(text\" b\") EOI\"\")"},
        // Without "-->" the comment is a declaration up to the first ">".
        Accepted{"<!-- a > b",
                 "template(template_element(html_directive\"<!-- a >\") "
                 "template_element(text\" b\") EOI\"\")"},
        Accepted{"<!--->", one("html_directive\"<!--->\"")},
        Accepted{"<!DOCTYPE html>", one("html_directive\"<!DOCTYPE html>\"")},
        Accepted{"<?xml version='1.0'?>",
                 one("html_processing_instruction\"<?xml version='1.0'?>\"")},
        Accepted{"<!>", one("html_directive\"<!>\"")},
        Accepted{"<?>", one("html_processing_instruction\"<?>\"")},
        // No whitespace is skipped implicitly under `template`.
        Accepted{"<!-- x-->", one("html_comment(html_comment_content\" x\")")}));

// d-raw is recognised only in lower case ("<D-RAW>" gives ordinary tags), while script, style,
// title and textarea match in any case, and the end tag's case may differ from the start tag's.
// Script and style bodies keep "<", ">" and "{{" as text, while title and textarea bodies still
// hold template expressions and comments. A container with no complete end tag, or with a space
// after "<", falls back to an ordinary tag followed by text.
INSTANTIATE_TEST_SUITE_P(
    RawAndContainers, TemplateAccepts,
    ::testing::Values(
        Accepted{"<d-raw>{{ x }} {# y #}<b></d-raw>",
                 one("html_raw(html_raw_start_tag(html_raw_tag_name\"d-raw\") "
                     "html_raw_content\"{{ x }} {# y #}<b>\" "
                     "html_raw_end_tag(html_raw_tag_name\"d-raw\"))")},
        Accepted{"<d-raw></d-raw>",
                 one("html_raw(html_raw_start_tag(html_raw_tag_name\"d-raw\") "
                     "html_raw_content\"\" html_raw_end_tag(html_raw_tag_name\"d-raw\"))")},
        Accepted{"<D-RAW>a</D-RAW>",
                 "template(template_element(html_tag(html_start_tag(html_tag_name\"D-RAW\"))) "
                 "template_element(text\"a\") "
                 "template_element(html_tag(html_end_tag(html_tag_name\"D-RAW\"))) EOI\"\")"},
        // Raw elements do not nest: the first complete end tag closes.
        Accepted{"<d-raw><d-raw></d-raw></d-raw>",
                 "template(template_element(html_raw(html_raw_start_tag(html_raw_tag_name"
                 "\"d-raw\") html_raw_content\"<d-raw>\" "
                 "html_raw_end_tag(html_raw_tag_name\"d-raw\"))) "
                 "template_element(html_tag(html_end_tag(html_tag_name\"d-raw\"))) EOI\"\")"},
        Accepted{"<d-raw >a</d-raw x>",
                 one("html_raw(html_raw_start_tag(html_raw_tag_name\"d-raw\" spacing\" \") "
                     "html_raw_content\"a\" html_raw_end_tag(html_raw_tag_name\"d-raw\" "
                     "spacing_with_whitespace\" \" html_attribute(html_attribute_name\"x\")))")},
        // An end tag that does not complete belongs to the raw body.
        Accepted{"<d-raw></d-rawx></d-raw/></d-raw>",
                 one("html_raw(html_raw_start_tag(html_raw_tag_name\"d-raw\") "
                     "html_raw_content\"</d-rawx></d-raw/>\" "
                     "html_raw_end_tag(html_raw_tag_name\"d-raw\"))")},
        Accepted{"<SCRIPT>a</script>",
                 one("html_text_container(html_script(html_script_start_tag("
                     "html_script_tag_name\"SCRIPT\") html_script_content(html_script_text\"a\") "
                     "html_script_end_tag(html_script_tag_name\"script\")))")},
        Accepted{"<script>a</SCRIPT>",
                 one("html_text_container(html_script(html_script_start_tag("
                     "html_script_tag_name\"script\") html_script_content(html_script_text\"a\") "
                     "html_script_end_tag(html_script_tag_name\"SCRIPT\")))")},
        Accepted{"<script>var s = '</script>';</script>",
                 "template(template_element(html_text_container(html_script("
                 "html_script_start_tag(html_script_tag_name\"script\") "
                 "html_script_content(html_script_text\"var s = '\") "
                 "html_script_end_tag(html_script_tag_name\"script\")))) "
                 "template_element(text\"';\") "
                 "template_element(html_tag(html_end_tag(html_tag_name\"script\"))) EOI\"\")"},
        Accepted{"<script>if (a < b && c > d) {}</script>",
                 one("html_text_container(html_script(html_script_start_tag("
                     "html_script_tag_name\"script\") html_script_content(html_script_text"
                     "\"if (a < b && c > d) {}\") "
                     "html_script_end_tag(html_script_tag_name\"script\")))")},
        Accepted{"<title>Hello {{ name }}!</title>",
                 one("html_text_container(html_title(html_title_start_tag("
                     "html_title_tag_name\"title\") html_title_content(html_title_text\"Hello \" "
                     "template_expression(python_expr\"name \") html_title_text\"!\") "
                     "html_title_end_tag(html_title_tag_name\"title\")))")},
        Accepted{"<textarea>{# note #}</textarea>",
                 one("html_text_container(html_textarea(html_textarea_start_tag("
                     "html_textarea_tag_name\"textarea\") "
                     "html_textarea_content(template_comment\"{# note #}\") "
                     "html_textarea_end_tag(html_textarea_tag_name\"textarea\")))")},
        Accepted{"<script></script>",
                 one("html_text_container(html_script(html_script_start_tag("
                     "html_script_tag_name\"script\") html_script_content\"\" "
                     "html_script_end_tag(html_script_tag_name\"script\")))")},
        Accepted{"<style>a</style\n>",
                 one("html_text_container(html_style(html_style_start_tag("
                     "html_style_tag_name\"style\") html_style_content(html_style_text\"a\") "
                     "html_style_end_tag(html_style_tag_name\"style\" spacing\"\\n\")))")},
        Accepted{"<script>a</script{# c #}>",
                 one("html_text_container(html_script(html_script_start_tag("
                     "html_script_tag_name\"script\") html_script_content(html_script_text\"a\") "
                     "html_script_end_tag(html_script_tag_name\"script\" "
                     "spacing(template_comment\"{# c #}\"))))")},
        Accepted{"<script>a</script x>",
                 one("html_text_container(html_script(html_script_start_tag("
                     "html_script_tag_name\"script\") html_script_content(html_script_text\"a\") "
                     "html_script_end_tag(html_script_tag_name\"script\" "
                     "spacing_with_whitespace\" \" html_attribute(html_attribute_name\"x\"))))")},
        Accepted{"<script><style>a</style></script>",
                 one("html_text_container(html_script(html_script_start_tag("
                     "html_script_tag_name\"script\") "
                     "html_script_content(html_script_text\"<style>a</style>\") "
                     "html_script_end_tag(html_script_tag_name\"script\")))")},
        Accepted{"<title{# t #}>x</title>",
                 one("html_text_container(html_title(html_title_start_tag("
                     "html_title_tag_name\"title\" spacing(template_comment\"{# t #}\")) "
                     "html_title_content(html_title_text\"x\") "
                     "html_title_end_tag(html_title_tag_name\"title\")))")},
        // Not containers: then ordinary tags and text.
        Accepted{"< script>a</script>",
                 "template(template_element(text\"< script>a\") "
                 "template_element(html_tag(html_end_tag(html_tag_name\"script\"))) EOI\"\")"},
        Accepted{"<scripts>a</scripts>",
                 "template(template_element(html_tag(html_start_tag(html_tag_name\"scripts\"))) "
                 "template_element(text\"a\") "
                 "template_element(html_tag(html_end_tag(html_tag_name\"scripts\"))) EOI\"\")"},
        Accepted{"<script src='a.js'/>",
                 one("html_tag(html_self_closing_tag(html_tag_name\"script\" "
                     "spacing_with_whitespace\" \" html_attribute(html_attribute_name\"src\" "
                     "html_attribute_value(single_quoted_value\"'a.js'\"))))")},
        Accepted{"<textarea>abc",
                 "template(template_element(html_tag(html_start_tag(html_tag_name\"textarea\"))) "
                 "template_element(text\"abc\") EOI\"\")"},
        // The "{{" that cuts the body short is read at the top level.
        Accepted{"<title>a{{ b</title>}}",
                 "template(template_element(html_tag(html_start_tag(html_tag_name\"title\"))) "
                 "template_element(text\"a\") "
                 "template_element(template_expression(python_expr\"b</title>\")) EOI\"\")"}));

// Start and end tags. An attribute needs a whitespace run or a template comment before it
// (spacing_with_whitespace); other blanks before ">" are plain spacing spans. Names may contain
// "=", "{{x}}", or non-ASCII characters after the first, but "<é>" is only text. Form feed and
// no-break space are not whitespace. "#d-" begins a meta attribute name, while "#d" alone is an
// ordinary name.
INSTANTIATE_TEST_SUITE_P(
    Tags, TemplateAccepts,
    ::testing::Values(
        Accepted{"<br/>", one("html_tag(html_self_closing_tag(html_tag_name\"br\"))")},
        Accepted{"<br />",
                 one("html_tag(html_self_closing_tag(html_tag_name\"br\" spacing\" \"))")},
        Accepted{"<a href=/x/>",
                 one("html_tag(html_start_tag(html_tag_name\"a\" spacing_with_whitespace\" \" "
                     "html_attribute(html_attribute_name\"href\" "
                     "html_attribute_value(unquoted_value\"/x/\"))))")},
        Accepted{"<div  >",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing\" \" spacing\" \"))")},
        Accepted{"<div {# note #}>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing\" \" "
                     "spacing(template_comment\"{# note #}\")))")},
        Accepted{"<div class = 'x'>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing_with_whitespace\" \" "
                     "html_attribute(html_attribute_name\"class\" "
                     "html_attribute_value(single_quoted_value\"'x'\"))))")},
        Accepted{"<div a=\"x\n'y\" b='\"'>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing_with_whitespace\" \" "
                     "html_attribute(html_attribute_name\"a\" "
                     "html_attribute_value(double_quoted_value\"\\\"x\\n'y\\\"\")) "
                     "spacing_with_whitespace\" \" html_attribute(html_attribute_name\"b\" "
                     "html_attribute_value(single_quoted_value\"'\\\"'\"))))")},
        Accepted{"<a=b>", one("html_tag(html_start_tag(html_tag_name\"a=b\"))")},
        Accepted{"<x\u00e9>", one("html_tag(html_start_tag(html_tag_name\"x\u00e9\"))")},
        Accepted{"<\u00e9>", one("text\"<\u00e9>\"")},
        Accepted{"<input #d-key='k' #d-ignore>",
                 one("html_tag(html_start_tag(html_tag_name\"input\" "
                     "spacing_with_whitespace\" \" html_attribute(html_meta_attribute_name"
                     "\"#d-key\" html_attribute_value(single_quoted_value\"'k'\")) "
                     "spacing_with_whitespace\" \" "
                     "html_attribute(html_meta_attribute_name\"#d-ignore\")))")},
        Accepted{"<div #d>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing_with_whitespace\" \" "
                     "html_attribute(html_attribute_name\"#d\")))")},
        Accepted{"<div #d->",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing_with_whitespace\" \" "
                     "html_attribute(html_meta_attribute_name\"#d-\")))")},
        Accepted{"</div >", one("html_tag(html_end_tag(html_tag_name\"div\" spacing\" \"))")},
        Accepted{"</div class='x'>",
                 one("html_tag(html_end_tag(html_tag_name\"div\" spacing_with_whitespace\" \" "
                     "html_attribute(html_attribute_name\"class\" "
                     "html_attribute_value(single_quoted_value\"'x'\"))))")},
        Accepted{"<div {{x}}>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing_with_whitespace\" \" "
                     "html_attribute(html_attribute_name\"{{x}}\")))")},
        Accepted{"<x{{y}}>", one("html_tag(html_start_tag(html_tag_name\"x{{y}}\"))")},
        Accepted{"<div \t\n a>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" "
                     "spacing_with_whitespace\" \\t\\n \" html_attribute(html_attribute_name\"a\")))")},
        Accepted{"<div {# c #} a>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" "
                     "spacing_with_whitespace(template_comment\"{# c #}\") "
                     "html_attribute(html_attribute_name\"a\")))")},
        Accepted{"<div{# c #} a>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" "
                     "spacing_with_whitespace(template_comment\"{# c #}\") "
                     "html_attribute(html_attribute_name\"a\")))")},
        // A form feed is no whitespace: it belongs to the name.
        Accepted{"<div\fa>", one("html_tag(html_start_tag(html_tag_name\"div\fa\"))")},
        Accepted{"<div a\u00a0b>",
                 one("html_tag(html_start_tag(html_tag_name\"div\" spacing_with_whitespace\" \" "
                     "html_attribute(html_attribute_name\"a\u00a0b\")))")}));

// Expressions drop leading whitespace but keep trailing whitespace, so "{{ x }}" yields "x ".
// Quoted strings hide "}}", while an unclosed quote is an ordinary character. A "<" or "}}" that
// opens nothing stays text. Template comments do not nest: the first "#}" closes, so the rest
// becomes text.
INSTANTIATE_TEST_SUITE_P(
    ExpressionsCommentsText, TemplateAccepts,
    ::testing::Values(
        Accepted{"{{x}}", one("template_expression(python_expr\"x\")")},
        Accepted{"{{ x }}", one("template_expression(python_expr\"x \")")},
        Accepted{"{{\n\tx\n}}", one("template_expression(python_expr\"x\\n\")")},
        Accepted{"{{}}", one("template_expression(python_expr\"\")")},
        Accepted{"{{   }}", one("template_expression(python_expr\"\")")},
        Accepted{"{{\vx}}", one("template_expression(python_expr\"\vx\")")},
        Accepted{"{{ d['}}'] }}", one("template_expression(python_expr\"d['}}'] \")")},
        Accepted{"{{ \"}}\" }}", one("template_expression(python_expr\"\\\"}}\\\" \")")},
        Accepted{"{{ x # comment }}", one("template_expression(python_expr\"x # comment \")")},
        Accepted{"{{ 'it\\'s' }}", one("template_expression(python_expr\"'it\\\\'s' \")")},
        // An unclosed quote is an ordinary character.
        Accepted{"{{ \"a }}", one("template_expression(python_expr\"\\\"a \")")},
        Accepted{"{{ x }}}",
                 "template(template_element(template_expression(python_expr\"x \")) "
                 "template_element(text\"}\") EOI\"\")"},
        Accepted{"a < b", one("text\"a < b\"")},
        Accepted{"x<3", one("text\"x<3\"")},
        Accepted{"1<<2", one("text\"1<<2\"")},
        Accepted{"a{b}", one("text\"a{b}\"")},
        Accepted{"a}}b", one("text\"a}}b\"")},
        Accepted{"a<", one("text\"a<\"")},
        Accepted{"a<b>",
                 "template(template_element(text\"a\") "
                 "template_element(html_tag(html_start_tag(html_tag_name\"b\"))) EOI\"\")"},
        Accepted{"{# {{ x }} #}", one("template_comment\"{# {{ x }} #}\"")},
        Accepted{"{# a {# b #} c #}",
                 "template(template_element(template_comment\"{# a {# b #}\") "
                 "template_element(text\" c #}\") EOI\"\")"},
        Accepted{"x {{ y }} z",
                 "template(template_element(text\"x \") "
                 "template_element(template_expression(python_expr\"y \")) "
                 "template_element(text\" z\") EOI\"\")"}));

// The pieces of embedded Python, uncollapsed.
struct PythonCase {
  // Parsed from Rule::template_expression rather than Rule::template_, so the root is the
  // expression span itself.
  std::string input;
  std::string expr;  // the tree of the outer python_expr
};

// Fixture for the pieces of embedded Python; its cases are rendered with no collapse list.
class PythonPieces : public ::testing::TestWithParam<PythonCase> {};

TEST_P(PythonPieces, SpanTree) {
  // Starting at template_expression means a case only has to hold one expression, without a
  // template root or EOI around it.
  auto tree = TemplateGrammar::parse(Rule::template_expression, GetParam().input);
  ASSERT_TRUE(tree.has_value()) << fmt_grammar_error(tree.error());
  RuleSpan expression = tree->root();
  // Each case must produce exactly one child, the outer python_expr, so the formatted child list
  // is that one tree and nothing else.
  ASSERT_EQ(expression.child_count(), 1u);
  // With no collapse rules, nested python_expr spans and every string, comment and character piece
  // appear in the output.
  EXPECT_EQ(format_spans(expression.children()), GetParam().expr);
}

// Every character outside strings and comments becomes its own python_other_char span, spaces and
// newlines included. Each nested "{...}" becomes a nested python_expr. In "{{{}}}" the inner "{}"
// is an empty python_expr, and the last "}}" closes the expression.
INSTANTIATE_TEST_SUITE_P(
    Python, PythonPieces,
    ::testing::Values(
        PythonCase{"{{ {'a': {1: 2}} }}",
                   "python_expr(python_expr(python_str_single\"'a'\" python_other_char\":\" "
                   "python_other_char\" \" python_expr(python_other_char\"1\" "
                   "python_other_char\":\" python_other_char\" \" python_other_char\"2\")) "
                   "python_other_char\" \")"},
        PythonCase{"{{ x # a\n + y }}",
                   "python_expr(python_other_char\"x\" python_other_char\" \" "
                   "python_comment\"# a\" python_other_char\"\\n\" python_other_char\" \" "
                   "python_other_char\"+\" python_other_char\" \" python_other_char\"y\" "
                   "python_other_char\" \")"},
        // A comment runs up to "}}" and keeps a single "}".
        PythonCase{"{{#a}b}}", "python_expr(python_comment\"#a}b\")"},
        // The backslash escapes nothing in a triple-quoted string.
        PythonCase{"{{\"\"\"a\\\"\"\"}}", "python_expr(python_str_triple_double\"\\\"\\\"\\\"a\\\\\\\"\\\"\\\"\")"},
        PythonCase{"{{\"\"\"\"\"\"}}",
                   "python_expr(python_str_triple_double\"\\\"\\\"\\\"\\\"\\\"\\\"\")"},
        PythonCase{"{{'''a'''}}", "python_expr(python_str_triple_single\"'''a'''\")"},
        // Three quotes that never close: an empty string, then a lone quote.
        PythonCase{"{{'''x}}",
                   "python_expr(python_str_single\"''\" python_other_char\"'\" "
                   "python_other_char\"x\")"},
        PythonCase{"{{\"a\\\nb\"}}", "python_expr(python_str_double\"\\\"a\\\\\\nb\\\"\")"},
        PythonCase{"{{{}}}", "python_expr(python_expr\"\")"}));

// One GrammarRejects case: the start rule, the input, the expected error offset in bytes and the
// exact rendered message.
struct Rejected {
  Rule start;
  std::string input;
  // A byte offset: in "<ſcript>a</ſcript>" the first "ſ" takes two bytes, so the error at the
  // second "ſ" is offset 12, not character 11.
  std::size_t offset;
  std::string message;
};

// Same short printer as for Accepted, so a failing rejection case is named by its quoted input.
void PrintTo(const Rejected& c, std::ostream* os) { *os << testing::quoted(c.input); }

// Fixture for table-driven rejection cases, grouped by start rule below.
class GrammarRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(GrammarRejects, ErrorAtFurthestAttempt) {
  const Rejected& c = GetParam();
  auto tree = TemplateGrammar::parse(c.start, c.input);
  // This message is built only when the assertion fails, that is when parsing succeeded, so
  // tree->spans() is valid there and shows what was wrongly accepted.
  ASSERT_FALSE(tree.has_value()) << format_spans(tree->spans());
  EXPECT_FALSE(tree.error().is_span());
  // The error's start must be the furthest offset the parse reached, not the place where the
  // failing element began.
  EXPECT_EQ(tree.error().start, c.offset);
  // The message lists the expected rules as plain text: "a or b" for two, "a, b, or c" for three
  // or more.
  EXPECT_EQ(grammar_error_message(tree.error()), c.message);
}

// Short name so the case tables below stay on one line each.
constexpr Rule T = Rule::template_;
// The alternatives reported when an expression is still open; their order is compared exactly, so
// reordering the grammar's alternatives changes these tests.
const std::string kPythonPieces =
    "expected python_comment, python_str_triple_double, python_str_triple_single, "
    "python_str_double, python_str_single, or python_other_char";
// After "<", every tag name rule is listed. "<!doctype" has no ">" so no directive matches, and
// the error falls back to offset 1.
const std::string kTagNames =
    "expected html_raw_tag_name, html_script_tag_name, html_style_tag_name, "
    "html_textarea_tag_name, html_title_tag_name, or html_tag_name";

// "<script>{{ x </script>" fails at 22, which is its full length (8 + 5 + 9): the open expression
// takes in the end tag and reaches the end of input. "<div a='1'b='2'>" fails at 10 because an
// attribute cannot follow a value directly. A failure at offset 0 names only the start rule.
INSTANTIATE_TEST_SUITE_P(
    Template, GrammarRejects,
    ::testing::Values(
        Rejected{T, "<div", 4, "expected template_comment"},
        Rejected{T, "<div a", 6, "expected html_attribute_value or template_comment"},
        Rejected{T, "<div a=", 7,
                 "expected double_quoted_value, single_quoted_value, or unquoted_value"},
        Rejected{T, "<div x='open>", 7,
                 "expected double_quoted_value, single_quoted_value, or unquoted_value"},
        Rejected{T, "<div a='1'b='2'>", 10, "expected template_comment"},
        Rejected{T, "<div{# c #}a>", 11, "expected template_comment"},
        Rejected{T, "<br / >", 4, "expected html_attribute or template_comment"},
        Rejected{T, "</ div>", 2, "expected html_tag_name"},
        Rejected{T, "<!doctype", 1, kTagNames},
        Rejected{T, "{{ x } }}", 5, kPythonPieces},
        Rejected{T, "{{ x", 4, kPythonPieces},
        Rejected{T, "{{ {x }}", 7, kPythonPieces},
        // A failure at the very start is reported as the start rule itself.
        Rejected{T, "{# a", 0, "expected template"},
        Rejected{T, "<script>{{ x </script>", 22, kPythonPieces},
        Rejected{T, "<script>a</ script>", 19,
                 "expected html_script_end_tag, html_script_text, template_expression, or "
                 "template_comment"},
        // U+017F does not fold to "s": neither a container nor a tag.
        Rejected{T, "<\u017fcript>a</\u017fcript>", 12, "expected html_tag_name"}));

// Start rule for d-fill data bindings, which unlike template_ ends with EOI and skips whitespace.
constexpr Rule F = Rule::fill_data_pattern;

// Leading spaces are skipped, so "   " fails at 3, and the space in "a b" is skipped before EOI is
// expected at 2. Form feed and no-break space are not skipped. A leading digit matches no pattern,
// so "1a" fails at 0 and names only the start rule.
INSTANTIATE_TEST_SUITE_P(
    FillData, GrammarRejects,
    ::testing::Values(Rejected{F, "", 0, "expected fill_data_pattern"},
                      Rejected{F, "   ", 3, "expected fill_data_destructure or fill_data_identifier"},
                      Rejected{F, "{}", 1, "expected fill_data_item"},
                      Rejected{F, "{ }", 2, "expected fill_data_item"},
                      Rejected{F, "{ , a }", 2, "expected fill_data_item"},
                      Rejected{F, "{ a,, b }", 4, "expected fill_data_item"},
                      Rejected{F, "{ a b }", 2, "expected fill_data_rest"},
                      Rejected{F, "{ *rest }", 2, "expected fill_data_item"},
                      Rejected{F, "{ a: b }", 2, "expected fill_data_rest"},
                      Rejected{F, "{ { a } }", 2, "expected fill_data_item"},
                      Rejected{F, "{ a as }", 7, "expected fill_data_identifier"},
                      Rejected{F, "{ a as}", 2, "expected fill_data_rest"},
                      Rejected{F, "{ a asb }", 2, "expected fill_data_rest"},
                      Rejected{F, "{ a as b as c }", 2, "expected fill_data_rest"},
                      Rejected{F, "a b", 2, "expected EOI"},
                      Rejected{F, "a.b", 1, "expected EOI"},
                      Rejected{F, "1a", 0, "expected fill_data_pattern"},
                      Rejected{F, "a\f", 1, "expected EOI"},
                      Rejected{F, "\u00a0a", 0, "expected fill_data_pattern"}));

// Checks the structured fields of one error as well as the text fmt_grammar_error renders from
// them.
TEST(TemplateGrammarTest, RendersTheErrorOfAnUnfinishedTag) {
  auto tree = TemplateGrammar::parse(Rule::template_, "<div");
  ASSERT_FALSE(tree.has_value());
  // After "<div" only a template comment is listed, with nothing unexpected.
  EXPECT_EQ(tree.error().expected, std::vector<Rule>{Rule::template_comment});
  EXPECT_TRUE(tree.error().unexpected.empty());
  // Positions are 1-based; column 5 is one past the four characters of "<div", at byte offset 4.
  EXPECT_EQ(tree.error().start_position, (LineColumn{1, 5}));
  // The rendering shows the position, the offending line, a caret under column 5 and the expected
  // list.
  EXPECT_EQ(fmt_grammar_error(tree.error()),
            " --> 1:5\n  |\n1 | <div\n  |     ^---\n  |\n  = expected template_comment");
}

TEST(TemplateGrammarTest, ErrorOnALaterLine) {
  auto tree = TemplateGrammar::parse(Rule::template_, "ab\r\n<div");
  ASSERT_FALSE(tree.has_value());
  EXPECT_EQ(tree.error().start, 8u);
  EXPECT_EQ(tree.error().start_position, (LineColumn{2, 5}));
  // line_text holds only the failing line, without the preceding line break.
  EXPECT_EQ(tree.error().line_text, "<div");
}

// Reads spans both through the RuleSpan tree and through the flat node list, checking byte offsets
// and line and column positions.
TEST(TemplateGrammarTest, SpansCarryOffsetsLinesAndColumns) {
  std::string input = "<p>\n  <div class = 'x'>{{ y }}</div>";
  auto tree = TemplateGrammar::parse(Rule::template_, input);
  ASSERT_TRUE(tree.has_value());
  RuleSpan root = tree->root();
  EXPECT_EQ(root.start(), 0u);
  // The root covers the whole input, ending at its byte size.
  EXPECT_EQ(root.end(), input.size());
  // The attribute value span begins right after the name, at the space.
  for (const SpanNode& node : tree->nodes()) {
    if (node.rule == Rule::html_attribute_value) {
      EXPECT_EQ(input.substr(node.start, node.end - node.start), " = 'x'");
    }
  }
  // The root's children are template_elements: [0] is "<p>", [1] the text "\n  " and [2] the div
  // element. Under [2] are html_tag and then html_start_tag.
  RuleSpan div = root.children()[2].children()[0].children()[0];
  EXPECT_EQ(div.rule(), Rule::html_start_tag);
  EXPECT_EQ(div.start_position(), (LineColumn{2, 3}));
  // Element [3] is "{{ y }}"; its first child is the template_expression span.
  RuleSpan expression = root.children()[3].children()[0];
  ASSERT_EQ(expression.rule(), Rule::template_expression);
  RuleSpan expr = expression.children()[0];
  EXPECT_EQ(expr.text(), "y ");
  // "  <div class = 'x'>" takes 19 columns; "{{ " is 20 to 22, so "y" is at 23, and the end column
  // 25 lies just past "y ".
  EXPECT_EQ(expr.start_position(), (LineColumn{2, 23}));
  EXPECT_EQ(expr.end_position(), (LineColumn{2, 25}));
}

// "éé" is four bytes but two characters, so the expression starts at byte 4 and column 3;
// children()[1] is the second element, after the text "éé".
TEST(TemplateGrammarTest, ColumnsCountCharacters) {
  auto tree = TemplateGrammar::parse(Rule::template_, "\u00e9\u00e9{{x}}");
  ASSERT_TRUE(tree.has_value());
  RuleSpan expression = tree->root().children()[1].children()[0];
  EXPECT_EQ(expression.start(), 4u);
  EXPECT_EQ(expression.start_position(), (LineColumn{1, 3}));
}

// Run as a start rule, a normal rule skips whitespace between its items.
TEST(TemplateGrammarTest, NormalStartRulesSkipImplicitWhitespace) {
  // Started directly at html_comment, the blanks after "<!--" are skipped, so the content span
  // starts at "x".
  auto comment = TemplateGrammar::parse(Rule::html_comment, "<!--  x -->");
  ASSERT_TRUE(comment.has_value());
  EXPECT_EQ(format_spans(comment->spans()), "html_comment(html_comment_content\"x \")");

  // The single python_other_char span starts at offset 0 and takes the space and tab along with
  // "x".
  auto other = TemplateGrammar::parse(Rule::python_other_char, " \tx");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(format_spans(other->spans()), "python_other_char\" \\tx\"");

  // Under `template` nothing is skipped: the content keeps its spaces.
  auto in_template = TemplateGrammar::parse(Rule::template_, "<!--  x -->");
  // The same comment under template_ keeps both leading spaces in its content.
  ASSERT_TRUE(in_template.has_value());
  EXPECT_EQ(format_spans(in_template->spans()),
            one("html_comment(html_comment_content\"  x \")"));
}

// python_esc records no span of its own, so a successful parse leaves an empty tree with an empty
// span list.
TEST(TemplateGrammarTest, SilentStartRuleRecordsNoSpan) {
  auto tree = TemplateGrammar::parse(Rule::python_esc, "\\n");
  ASSERT_TRUE(tree.has_value());
  EXPECT_TRUE(tree->empty());
  EXPECT_TRUE(tree->spans().empty());
}

// text stops where the tag "<c>" begins; since this start rule does not end with EOI, matching
// "ab" is a success.
TEST(TemplateGrammarTest, StartRuleNeedNotConsumeEverything) {
  auto tree = TemplateGrammar::parse(Rule::text, "ab<c>");
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(tree->root().text(), "ab");
}

// Builds an expression with `depth` extra brace levels: depth 2 gives "{{ {{x}} }}". The first
// extra "{" is at offset 3.
std::string nested_braces(std::size_t depth) {
  return "{{ " + std::string(depth, '{') + "x" + std::string(depth, '}') + " }}";
}

TEST(TemplateGrammarTest, BraceNestingIsBounded) {
  // Exactly kMaxBraceNesting levels still parses.
  auto deep_enough = TemplateGrammar::parse(Rule::template_, nested_braces(kMaxBraceNesting));
  EXPECT_TRUE(deep_enough.has_value());

  std::string too_deep = nested_braces(kMaxBraceNesting + 1);
  auto tree = TemplateGrammar::parse(Rule::template_, too_deep);
  ASSERT_FALSE(tree.has_value());
  EXPECT_EQ(grammar_error_message(tree.error()), kNestingTooDeepMessage);
  // With extra braces at offsets 3 to 258, the 257th brace, at 3 + 256 = 259, is the first one
  // past the limit.
  EXPECT_EQ(tree.error().start, 3 + kMaxBraceNesting);  // the brace one level too deep

  // Far deeper input, closed or not, is the same located error.
  for (std::string input : {nested_braces(200000), "{{" + std::string(200000, '{')}) {
    auto deep = TemplateGrammar::parse(Rule::template_, input);
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(grammar_error_message(deep.error()), kNestingTooDeepMessage);
  }
}

// Invalid or incomplete byte sequences appear in text, an attribute value and an expression
// string, and the parse must still succeed.
TEST(TemplateGrammarTest, MalformedUtf8IsReadAsSingleBytes) {
  std::string input = "a\xff\xc3<b x='\xe2\x82'>{{ '\xf0' }}";
  auto tree = TemplateGrammar::parse(Rule::template_, input);
  ASSERT_TRUE(tree.has_value());
  // Each bad byte counts as one character, so the root still ends at the input's byte size.
  EXPECT_EQ(tree->root().end(), input.size());
}

}  // namespace
}  // namespace dravo::grammar
