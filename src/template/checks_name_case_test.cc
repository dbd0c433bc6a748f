/*
 * Tests of the name-case checks. The tables pair markup with the expected first failure message,
 * using an empty message for markup that should pass, and hand them to expect_messages. The other
 * tests build a node with unchecked_node, or a bare Token, and call one check directly. This
 * reaches what a table cannot: a meta key the parser would not produce, the exact span of an
 * end-tag name, and agreement between the prefilters and the checks they guard.
 */
#include "template/checks_name_case.h"

#include <gtest/gtest.h>

#include "template/checks_test_markup.h"

namespace dravo::template_parser {
namespace {

using testing::expect_messages;
using testing::first_failure;
using testing::MessageCase;
using testing::MarkupTree;
using testing::unchecked_node;

// Covers both spellings miscased; three blank-value forms (empty, whitespace, bare); passing
// values on a component and on "<d-component>"; and placement on a plain, a reserved and a
// "<d-element>" tag.
TEST(DirectiveCase, PropsDirective) {
  const MessageCase cases[] = {
      {"<d-card $D-Props='x'></d-card>",
       "Dravo client directive names are lowercase. Write '$d-props' or 'd-$d-props' instead of "
       "'$D-Props'."},
      {"<d-card d-$D-props='x'></d-card>",
       "Dravo client directive names are lowercase. Write '$d-props' or 'd-$d-props' instead of "
       "'d-$D-props'."},
      {"<d-card $d-props=''></d-card>",
       "'$d-props' must have a non-empty client expression value, e.g. $d-props=\"{ theme: "
       "currentTheme }\"."},
      {"<d-card $d-props='  '></d-card>",
       "'$d-props' must have a non-empty client expression value, e.g. $d-props=\"{ theme: "
       "currentTheme }\"."},
      {"<d-card $d-props></d-card>",
       "'$d-props' must have a non-empty client expression value, e.g. $d-props=\"{ theme: "
       "currentTheme }\"."},
      {"<d-card $d-props='{ a: 1 }'></d-card>", ""},
      {"<d-component is='x' $d-props='p'></d-component>", ""},
      {"<div $d-props='p'></div>",
       "'$d-props' is not supported on '<div>' (line 1, column 6). It is a client props directive "
       "and belongs on a Dravo component tag, including '<d-component>'."},
      {"<d-if cond='a'\n  $d-props='p'></d-if>",
       "'$d-props' is not supported on '<d-if>' (line 2, column 3). It is a client props "
       "directive and belongs on a Dravo component tag, including '<d-component>'."},
      {"<d-element is='x' d-$d-props='p'></d-element>",
       "'d-$d-props' is not supported on '<d-element>' (line 1, column 19). It is a client props "
       "directive and belongs on a Dravo component tag, including '<d-component>'."},
      {"<p title='é' $d-props='p'></p>",
       "'$d-props' is not supported on '<p>' (line 1, column 14). It is a client props directive "
       "and belongs on a Dravo component tag, including '<d-component>'."},
  };
  expect_messages(cases);
}

// Unlike "$d-props", the long form passes on a component with an empty value and with no value at
// all.
TEST(DirectiveCase, LongFormCarriesNoValueDemand) {
  EXPECT_TRUE(check_directive_case(unchecked_node("<d-card d-$d-props=''></d-card>")));
  EXPECT_TRUE(check_directive_case(unchecked_node("<d-card d-$d-props></d-card>")));
}

// "<d-for>" and "<d-fill>" are reserved and refuse meta attributes. "<div>", "<d-element>" and
// "<d-card>" are not, so both attributes pass on them.
TEST(MetaAttributes, KeptOffReservedTags) {
  const MessageCase cases[] = {
      {"<d-for each='x in xs' #d-key='x'></d-for>",
       "'#d-key' is not supported on '<d-for>' (line 1, column 23). It belongs on a plain HTML "
       "element (the morph pairing key) or on a component tag (the key of the child instance)."},
      {"<d-card><d-fill name='a' #d-ignore></d-fill></d-card>",
       "'#d-ignore' is not supported on '<d-fill>' (line 1, column 26). It belongs on a plain HTML "
       "element (the ignored subtree) or on a component tag (the ignored component range)."},
      {"<div #d-key='k' #d-ignore></div>", ""},
      {"<d-element is='x' #d-key='k' #d-ignore></d-element>", ""},
      {"<d-card #d-key='k'></d-card>", ""},
  };
  expect_messages(cases);
}

TEST(MetaAttributes, UnknownMetaKeyIsAnInternalError) {
  // The key is rewritten after parsing so the attribute keeps its Meta kind but carries a name
  // that check_meta_attributes does not know.
  syntax_tree::Node node = unchecked_node("<div #d-key='k'></div>");
  auto& attr = std::get<syntax_tree::Node::WithBody>(node.variant).start_tag.attrs[0];
  attr.key.set_content("#d-other");
  auto checked = check_meta_attributes(node);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message,
            "Internal error: unexpected '#d-*' attribute '#d-other' reached placement validation.");
  // The failure is placed at the attribute's own token, not at the tag.
  EXPECT_EQ(checked.error().start, attr.token.start_index());
}

// Separates the two rules. A capital "D-" only has its prefix lowered, so "<D-if>" is told to
// write "<d-if>". A lowercase prefix with a miscased reserved name gets the reserved message.
// "<d-Element>" and "<d-MyComp>" pass, and "<D>" passes because it has no "-" second.
TEST(TagCase, PrefixAndReservedNames) {
  const MessageCase cases[] = {
      {"<D-Card></D-Card>",
       "Dravo component tag prefixes are lowercase. Write '<d-Card>' instead of '<D-Card>'."},
      {"<d-if cond='a'><D-if></D-if></d-if>",
       "Dravo component tag prefixes are lowercase. Write '<d-if>' instead of '<D-if>'."},
      {"<d-If cond='a'></d-If>",
       "Reserved Dravo structural tags are lowercase. Write '<d-if>' instead of '<d-If>'."},
      {"<d-SLOT></d-SLOT>",
       "Reserved Dravo structural tags are lowercase. Write '<d-slot>' instead of '<d-SLOT>'."},
      {"<d-card><d-Fill name='a'/></d-card>",
       "Reserved Dravo structural tags are lowercase. Write '<d-fill>' instead of '<d-Fill>'."},
      {"<d-Element is='x'></d-Element>", ""},
      {"<d-MyComp></d-MyComp>", ""},
      {"<D></D>", ""},
  };
  expect_messages(cases);
}

// The prefilter must never be false for a name the check refuses. Every name in the passing list
// passes the check, whether or not it has "-" second ("d-if", "d-card", "x-"). Names such as "D-"
// and "d-IF" pass the prefilter and then fail.
TEST(TagCase, OnlyNamesWithADashSecondMayFail) {
  const char* const passing[] = {"div", "D", "d", "", "x-if", "dx-if", "IF", "d_if", "section",
                                 "dd-if", "-d-if", "d-if", "d-card", "d-", "x-"};
  for (const char* name : passing) {
    SCOPED_TRACE(name);
    // Offsets run from 0 to the name's size, with line and column 1, 1.
    syntax_tree::Token token(name, 0, std::string_view(name).size(), {1, 1});
    EXPECT_TRUE(check_tag_case(token, false));
  }
  EXPECT_FALSE(may_fail_tag_case("div"));
  EXPECT_FALSE(may_fail_tag_case("d"));
  EXPECT_TRUE(may_fail_tag_case("d-If"));
  EXPECT_TRUE(may_fail_tag_case("D-"));
  EXPECT_FALSE(check_tag_case(syntax_tree::Token("D-", 0, 2, {1, 1}), false));
  EXPECT_FALSE(check_tag_case(syntax_tree::Token("d-IF", 0, 4, {1, 1}), false));
}

// In "<d-card></D-Card>", the end name "D-Card" spans bytes 10 to 16. The span excludes "</" and
// ">", and the message adds the slash itself.
TEST(TagCase, EndTagIsCheckedAtItsName) {
  syntax_tree::Node node = unchecked_node("<d-card></D-Card>");
  const auto& end = std::get<syntax_tree::Node::WithBody>(node.variant).end_tag;
  auto checked = check_tag_case(end.name, true);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message,
            "Dravo component tag prefixes are lowercase. Write '</d-Card>' instead of '</D-Card>'.");
  EXPECT_EQ(checked.error().start, 10u);
  EXPECT_EQ(checked.error().end, 16u);
  // A start tag's name is checked with is_end_tag set to true: the "</" in the message comes from
  // the flag alone, not from where the token came from.
  auto reserved = check_tag_case(unchecked_node("<d-Raw></d-Raw>").start_tag().name, true);
  ASSERT_FALSE(reserved);
  EXPECT_EQ(reserved.error().message,
            "Reserved Dravo structural tags are lowercase. Write '</d-raw>' instead of '</d-Raw>'.");
}

}  // namespace
}  // namespace dravo::template_parser
