/*
 * Tests the formatter's contract checks. build_document_projection reduces a template to a
 * projection that ignores layout whitespace but keeps content, comments and repeated elements, and
 * document_projections_equal compares two projections. projections_agree is checked against
 * building and comparing both projections, over pairs that differ in layout, quotes, attribute
 * order, expression spacing, comments, or that fail to parse. format_and_verify and
 * run_format_passes are checked to return already formatted text unchanged and to report a syntax
 * error together with its diagnostic.
 */
#include "formatter/verification.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formatter/format_memo.h"
#include "formatter/format_passes.h"

namespace dravo::formatter {
namespace {

// Records a failure with the input and message when the text does not parse, then returns an empty
// projection so the test can go on.
DocumentProjection project(const std::string& text) {
  auto projection = build_document_projection(text);
  // The streamed message is evaluated only when the check fails, so error() is reached only for a
  // failed build.
  EXPECT_TRUE(projection.has_value()) << text << ": " << projection.error().message;
  return projection.value_or(DocumentProjection{});
}

// Line breaks and indentation between elements and around a template comment, and spaces around an
// attribute's "=", leave the projection unchanged.
TEST(DocumentProjection, LayoutWhitespaceDoesNotCount) {
  EXPECT_TRUE(document_projections_equal(project("<div><p>a</p>{# c #}<p>b</p></div>"),
                                         project("<div>\n  <p>a</p>\n  {# c #}\n  <p>b</p>\n</div>")));
  EXPECT_TRUE(document_projections_equal(project("<div  a = \"1\"   b></div>"),
                                         project("<div a=\"1\" b></div>")));
}

// Changed comment text, doubled spaces inside inline text and a repeated element each make the
// projections differ.
TEST(DocumentProjection, ContentCounts) {
  EXPECT_FALSE(document_projections_equal(project("<div>{# c #}</div>"), project("<div>{# d #}</div>")));
  EXPECT_FALSE(document_projections_equal(project("<span>a b</span>"), project("<span>a  b</span>")));
  EXPECT_FALSE(document_projections_equal(project("<p>a</p>"), project("<p>a</p><p>a</p>")));
}

TEST(DocumentProjection, CommentKindsAndOrder) {
  // The expected list is not in source order: the two template comments come first, then the HTML
  // comment, then the Python comment from inside the expression, which keeps only its trimmed text
  // "note".
  const DocumentProjection p = project("{{ x  #   note  \n}}<!--x-->{#x#}{# a #}");
  const std::vector<CommentProjection> expected = {
      {CommentKind::Template, "{# a #}"},
      {CommentKind::Template, "{#x#}"},
      {CommentKind::Html, "<!--x-->"},
      {CommentKind::Python, "note"},
  };
  EXPECT_EQ(p.comments, expected);
  // Spacing around the "#" and after the note text does not change the Python comment's
  // projection.
  EXPECT_EQ(project("{{ x # note\n}}").comments, project("{{ x  #note   \n}}").comments);
}

// Comparing item by item answers as building both projections does.
TEST(DocumentProjection, AgreementWithoutBuildingMatchesTheBuiltProjections) {
  // The pairs mix agreeing and differing cases; the unclosed "<div>" makes the comparison also
  // match when one side cannot be built.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"<div><p>a</p>{# c #}<p>b</p></div>", "<div>\n  <p>a</p>\n  {# c #}\n  <p>b</p>\n</div>"},
      {"<div  a = \"1\"   b></div>", "<div a=\"1\" b></div>"},
      {"<div a=\"1\"></div>", "<div a='1'></div>"},
      {"<div a=\"1\"></div>", "<div a=\"2\"></div>"},
      {"<div a=\"1\" b></div>", "<div b a=\"1\"></div>"},
      {"<div :a=\"x+1\"></div>", "<div :a=\"x + 1\"></div>"},
      {"<div :a=\"x+1\"></div>", "<div :a=\"x - 1\"></div>"},
      {"<ul><li d-for=\"x in xs\">{{x}}</li></ul>", "<ul>\n  <li d-for=\"x  in  xs\">{{ x }}</li>\n</ul>"},
      {"<ul><li d-for=\"x in xs\"></li></ul>", "<ul><li d-for=\"y in xs\"></li></ul>"},
      {"<div>{# c #}</div>", "<div>{# d #}</div>"},
      {"<span>a b</span>", "<span>a  b</span>"},
      {"<p>a</p>", "<p>a</p><p>a</p>"},
      {"<p>a</p>", "<p>a</p>\n"},
      {"<div/>", "<div></div>"},
      {"<pre> a</pre>", "<pre>a</pre>"},
      {"<div {# c #} a=\"1\"></div>", "<div a=\"1\" {# c #}></div>"},
      {"<div></div {# c #}>", "<div></div  {# c #}>"},
      {"<p>{{ x  # note\n}}</p>", "<p>{{ x # other\n}}</p>"},
      {"<b>a</b><i>b</i>", "<b>a</b>\n<i>b</i>"},
      {"<div>", "<div></div>"},
      {"<d-card d-header='<><h3>{{ t }}</h3></>'></d-card>", "<d-card  d-header='<><h3>{{ t }}</h3></>'>\n</d-card>"},
      {"<d-card d-header='<><h3>{{ t }}</h3></>'></d-card>", "<d-card d-header='<><h4>{{ t }}</h4></>'></d-card>"},
      {"<p :a=\"f(x)\">{{ f(x) }}</p>", "<p  :a=\"f(x)\">{{ f(x) }}</p>"},
      {"<p :a=\"f(x)\">{{ f(x) }}</p>", "<p :a=\"f(x)\">{{ f(y) }}</p>"},
  };
  for (const auto& [a, b] : pairs) {
    auto built_a = build_document_projection(a);
    auto built_b = build_document_projection(b);
    // A pair agrees only when both texts build and their projections are equal; a failed build
    // counts as disagreement.
    const bool built = built_a && built_b && document_projections_equal(*built_a, *built_b);
    // A fresh memo for each pair, so nothing stored for an earlier pair can affect the answer.
    FormatMemo memo;
    EXPECT_EQ(projections_agree(a, b, memo), built) << a << " | " << b;
  }
}

TEST(DocumentProjection, ParseFailure) {
  auto failed = build_document_projection("<div>");
  ASSERT_FALSE(failed.has_value());
  // The parse error text is wrapped after this fixed prefix.
  EXPECT_TRUE(failed.error().message.starts_with(
      "Dravo parse failed while building the formatter contract projection: Parse error: "))
      << failed.error().message;
}

// Text already in formatted layout, final LF included, comes back byte for byte from the verified
// format and from the passes alone.
TEST(FormatAndVerify, FormattedTextIsAFixedPointOfEveryRun) {
  const std::string formatted = "<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n";
  auto out = format_and_verify(formatted);
  ASSERT_TRUE(out.has_value()) << out.error().message;
  EXPECT_EQ(*out, formatted);
  auto passes = run_format_passes(formatted);
  ASSERT_TRUE(passes.has_value());
  EXPECT_EQ(passes->text, formatted);
}

TEST(FormatPasses, PassLimitComesFromTheInputModel) {
  // No sites, layout positions or replacements: the limit is 2, and one
  // unchanged pass is enough.
  auto passes = run_format_passes("plain text");
  ASSERT_TRUE(passes.has_value());
  EXPECT_EQ(passes->text, "plain text");
  EXPECT_TRUE(passes->input_model.sites.empty());
}

// An unclosed tag surfaces as a Syntax error whose message is the diagnostic's own message.
TEST(FormatPasses, SyntaxErrorKeepsTheDiagnostic) {
  auto failed = run_format_passes("<div>");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, FormatErrorKind::Syntax);
  ASSERT_TRUE(failed.error().diagnostic.has_value());
  EXPECT_EQ(failed.error().message, failed.error().diagnostic->message);
}

}  // namespace
}  // namespace dravo::formatter
