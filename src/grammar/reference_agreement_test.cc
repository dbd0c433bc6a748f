// The recogniser against a literal interpretation of the grammar: the same
// spans or the same error for every input and start rule below.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/reference_grammar_for_test.h"
#include "grammar/span_format_for_test.h"
#include "grammar/template_grammar.h"

namespace dravo::grammar {
namespace {

// Runs each start rule in the second list on each input in the first, through both the recogniser
// and the reference interpreter, and requires them to agree. They must both fail or both succeed,
// and then produce identical span lists or identical errors. The inputs are short and cover
// partial tags, raw-text elements, template expressions with Python strings and comments,
// fill-data patterns, non-ASCII bytes and runs of whitespace. Where literals stand with no comma
// between them, as in "<d-raw>" "<d-raw>x", the compiler joins them into one input.
const std::vector<std::string> kInputs = {
    "", " ", "a", "<", "<div", "<div a", "<div a=", "<div a='1'b='2'>", "<br / >", "</ div>",
    "<!doctype", "{{ x } }}", "{{ x", "{{ {x }}", "{# a", "<script>{{ x </script>",
    "<script>a</ script>", "<\u017fcript>a</\u017fcript>", "<!---->", "<!-- a --> b",
    "<!-- a > b", "<!--->", "<?xml version='1.0'?>", "<!>", "<?>",
    "<d-raw>{{ x }} {# y #}<b></d-raw>", "<d-raw><d-raw></d-raw></d-raw>",
    "<d-raw >a</d-raw x>", "<d-raw></d-rawx></d-raw/></d-raw>", "<D-RAW>a</D-RAW>",
    "<SCRIPT>a</script>", "<script>var s = '</script>';</script>",
    "<title>Hello {{ name }}!</title>", "<textarea>{# note #}</textarea>",
    "<style>a</style\n>", "<script>a</script{# c #}>", "<script>a</script x>",
    "<script>a</script {# c #} x='1' {# d #}>", "<script><style>a</style></script>",
    "< script>a</script>", "<scripts>a</scripts>", "<script src='a.js'/>",
    "<title{# t #}>x</title>", "<textarea>abc", "<title>a{{ b</title>}}",
    "<script>a</script a=\"</script>\"", "<br/>", "<br />", "<a href=/x/>", "<div  >",
    "<div {# note #}>", "<div class = 'x'>", "<div a=\"x\n'y\" b='\"'>", "<div x='open>",
    "<a=b>", "<x\u00e9>", "<\u00e9>", "<input #d-key='k' #d-ignore>", "<div #d>", "<div #d->",
    "</div >", "</div class='x'>", "<div {{x}}>", "<x{{y}}>", "<div \t\n a>",
    "<div {# c #} a>", "<div{# c #} a>", "<div{# c #}a>", "<div\fa>", "<div a\u00a0b>",
    "{{x}}", "{{ x }}", "{{\n\tx\n}}", "{{}}", "{{   }}", "{{\vx}}", "{{ d['}}'] }}",
    "{{ \"}}\" }}", "{{ x # comment }}", "{{ 'it\\'s' }}", "{{ \"a }}", "{{ x }}}",
    "{{ {'a': {1: 2}} }}", "{{ x # a\n + y }}", "{{#a}b}}", "{{\"\"\"a\\\"\"\"}}",
    "{{\"\"\"\"\"\"}}", "{{'''a'''}}", "{{'''x}}", "{{\"a\\\nb\"}}", "{{{}}}", "{{ \"\\",
    "a < b", "x<3", "1<<2", "a{b}", "a}}b", "a<", "a<b>", "{# {{ x }} #}",
    "{# a {# b #} c #}", "x {{ y }} z", "ab\r\n<div", "a\xff\xc3<b x='\xe2\x82'>{{ '\xf0' }}",
    "item", "  item\n", "{ root_attrs, table_attrs as inner_table_attrs, **rest }", "{a,b}",
    "{ a, }", "{ a , b , }", "{\n  a,\n  b as c,\n}", "{ ** rest }", "{ **a, **b }",
    "{ as as b }", "{ a as\tb }", "\u00e9", "_x1", "a\u0301\u203f", "   ", "{}", "{ }",
    "{ , a }", "{ a,, b }", "{ a b }", "{ *rest }", "{ a: b }", "{ { a } }", "{ a as }",
    "{ a as}", "{ a asb }", "{ a as b as c }", "a b", "a.b", "1a", "a\f", "\u00a0a",
    "  <!--  x --> ", " \t<div  a = 'x'  >  ", "  {{  x  }}  ", "  x  as  y  ",
    "\\n", " \\ x", "  =  'v'", "{ a }  ", "  {# c #}  \t ",
    "<script>" "<script>a" "<style>{{" "</script>", "<d-raw>" "<d-raw>x",
    // Long runs of alignment inside tags, as the formatter writes them.
    "<a\n        href=\"/x\"\n      >link</a>", "<div   \n   a='1'   \n   b   \n   >",
    "<div  {# c #}   a   {# d #}\t\n  >", "<div a   {# c", "<div   a   /   >", "<div    ",
    "<br   \n   />", "</div   \n   >", "<script   a   >x</script   \n  >"};

// Includes silent rules such as WHITESPACE and python_esc, for which the reference records no span
// and no error entry of their own, so the recogniser must match that too. Most of these rules do
// not end in EOI, so success only means that a prefix matched.
const std::vector<Rule> kStartRules = {
    Rule::template_, Rule::fill_data_pattern, Rule::template_element, Rule::html_comment,
    Rule::html_raw, Rule::html_raw_start_tag, Rule::html_text_container, Rule::html_script,
    Rule::html_script_content, Rule::html_title_text, Rule::html_tag, Rule::html_start_tag,
    Rule::html_attribute, Rule::html_attribute_value, Rule::unquoted_value,
    Rule::template_expression, Rule::template_comment, Rule::text, Rule::python_expr,
    Rule::python_str_double, Rule::python_esc, Rule::python_nested_curly,
    Rule::python_other_char, Rule::fill_data_destructure, Rule::fill_data_item,
    Rule::fill_data_field, Rule::fill_data_rest, Rule::fill_data_ws, Rule::fill_data_ws_required,
    Rule::spacing, Rule::spacing_with_whitespace, Rule::WHITESPACE, Rule::EOI};

// ASSERT_EQ stops the test at the first pair whose success differs, since spans and errors cannot
// be compared across that difference. Span and error mismatches use EXPECT_EQ, so all remaining
// pairs still run.
TEST(ReferenceAgreementTest, SameSpansOrSameError) {
  for (Rule start : kStartRules) {
    for (const std::string& input : kInputs) {
      auto ours = TemplateGrammar::parse(start, input);
      auto reference = testing::ReferenceParser(input).parse(start);
      // Names the pair in every failure message, as the rule name followed by the quoted input.
      std::string where = std::string(fmt_rule(start)) + " on " + testing::quoted(input);
      ASSERT_EQ(ours.has_value(), reference.has_value()) << where;
      if (ours) {
        // Compares whole span lists, including order and after indices. For start rule EOI on "",
        // the reference yields one EOI span from 0 to 0 with after index 1.
        EXPECT_EQ(ours->nodes(), *reference) << where;
      } else {
        // Both formatted errors are printed, the recogniser's first, so differing errors can be
        // compared by eye.
        EXPECT_EQ(ours.error(), reference.error()) << where << "\n" << fmt_grammar_error(ours.error())
                                                   << "\n" << fmt_grammar_error(reference.error());
      }
    }
  }
}

}  // namespace
}  // namespace dravo::grammar
