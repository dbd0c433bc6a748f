/*
 * Runs the attribute rules through markup cases, each pairing a template with its expected first
 * failure message; an empty message means the template passes. Built-in and caller rules are both
 * covered, along with the filtering of counted names and the error span of a failure.
 */
#include "template/tag_rules_check.h"

#include <gtest/gtest.h>

#include "template/checks_test_markup.h"

namespace dravo::template_parser {
namespace {

using testing::expect_messages;
using testing::first_failure;
using testing::MessageCase;
using testing::MarkupTree;

TEST(TagRulesCheck, BuiltinTags) {
  // "<d-component IS='x'>" fails while "<d-element IS='x'>" passes, because only "d-element" folds
  // the case of "is". "@click" on "d-if" is invalid because "d-if" is not a component tag, so its
  // listeners are counted.
  const MessageCase cases[] = {
      {"<d-if cond='a'><d-else foo></d-else></d-if>",
       "Tag '<d-else>' can only have the following attributes: ''. Found invalid attributes: foo."},
      {"<d-card><d-fill name='a' fallback data='x' extra></d-fill></d-card>",
       "Tag '<d-fill>' can only have the following attributes: 'name', 'd-name', 'data', "
       "'fallback'. Found invalid attributes: extra."},
      {"<d-card><d-fill name='a' d-name='b'></d-fill></d-card>",
       "Tag '<d-fill>' must have only one of the attributes: name, d-name, but found multiple: "
       "name, d-name."},
      {"<d-card><d-fill></d-fill></d-card>",
       "Tag '<d-fill>' must have one of the following attributes: 'name', 'd-name', 'd-bind'."},
      {"<d-card><d-fill d-bind='f'></d-fill></d-card>", ""},
      {"<d-if></d-if>", "Tag '<d-if>' must have a 'cond' attribute."},
      {"<d-if cond='a' cond='b'></d-if>",
       "Tag '<d-if>' must have only one of the attributes: cond, but found multiple: cond, cond."},
      {"<d-component></d-component>",
       "Tag '<d-component>' must have one of the following attributes: 'is', 'd-is', 'd-bind'."},
      {"<d-component IS='x'></d-component>",
       "Tag '<d-component>' must have one of the following attributes: 'is', 'd-is', 'd-bind'."},
      {"<d-element IS='x'></d-element>", ""},
      {"<d-element d-IS='x'></d-element>", ""},
      {"<d-element d-bind='props'></d-element>", ""},
      {"<d-if cond='a' @click='go'></d-if>",
       "Tag '<d-if>' can only have the following attributes: 'cond'. Found invalid attributes: "
       "@click."},
  };
  expect_messages(cases);
}

TEST(TagRulesCheck, MetaPropsAndBindNeverCountAsInvalid) {
  // Each of these attributes is left out of the counted names, so even "d-else", which allows
  // none, passes.
  syntax_tree::Node node =
      testing::unchecked_node("<d-else #d-key='k' $d-props='p' d-$d-props d-bind='x'></d-else>");
  EXPECT_TRUE(check_tag_rules(node, {}));
}

TEST(TagRulesCheck, CountedNamesLeaveOutMetaBindPropsAndComponentListeners) {
  MarkupTree tree("");
  // The tag is assembled by hand so that the attribute kinds can be chosen directly.
  syntax_tree::HtmlStartTag tag;
  tag.name = tree.token(0, 0);
  tag.name.set_content("d-card");
  for (std::string_view key : {"#d-key", "d-bind", "$d-props", "d-$d-props", "@click",
                               "d-x-on:submit", "title", "d-bind", "title"}) {
    syntax_tree::HtmlAttr attr;
    attr.key.set_content(key);
    // Only the "#" key is marked Meta, because is_counted tests the kind, not the name.
    attr.kind = key.starts_with("#") ? syntax_tree::HtmlAttrKind::Meta
                                     : syntax_tree::HtmlAttrKind::Static;
    tag.attrs.push_back(attr);
  }
  EXPECT_EQ(rule_checked_attribute_names(tag), (std::vector<std::string_view>{"title", "title"}));
  // Renaming the tag to "div" makes the listeners count, since only component tags drop them. Each
  // call makes its own ComponentTag, so nothing cached for "d-card" carries over.
  tag.name.set_content("div");
  EXPECT_EQ(rule_checked_attribute_names(tag),
            (std::vector<std::string_view>{"@click", "d-x-on:submit", "title", "title"}));
}

TEST(TagRulesCheck, BareForNodeNamesItsGroup) {
  auto built = MarkupTree("<d-for></d-for>").build();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "Tag '<d-for>' must have a 'each' attribute.");
  EXPECT_EQ(built.error().start, 0u);
  // 7 is the length of "<d-for>", the start tag alone, not the whole element.
  EXPECT_EQ(built.error().end, 7u);  // the start tag
}

TEST(TagRulesCheck, CallerRules) {
  TagRulesMap rules;
  // The empty alias group in "d-card"'s allowed list adds no names. The key "d-Item" is never
  // reached because names are lowered before lookup, so its group never applies. The empty
  // required group of "d-list" can be met only by "d-bind".
  rules["d-card"].allowed_attrs = std::vector<syntax_tree::AliasGroup>{{"title", "d-title"}, {}};
  rules["d-card"].required_attrs = {{"title", "d-title"}};
  rules["div"].required_attrs = {{"id"}};
  rules["d-Item"].required_attrs = {{"never"}};
  rules["d-list"].required_attrs = {{}};
  const MessageCase cases[] = {
      {"<d-card title='a'></d-card>", ""},
      {"<d-Card d-title='a'></d-Card>", ""},
      {"<d-card></d-card>",
       "Tag '<d-card>' must have one of the following attributes: 'title', 'd-title'."},
      {"<d-CARD></d-CARD>",
       "Tag '<d-CARD>' must have one of the following attributes: 'title', 'd-title'."},
      {"<d-card title='a' other></d-card>",
       "Tag '<d-card>' can only have the following attributes: 'title', 'd-title'. Found invalid "
       "attributes: other."},
      {"<d-card title='a' @click='x' d-x-on:submit='y' $d-props='p'></d-card>", ""},
      {"<d-card d-bind='props'></d-card>", ""},
      {"<div id='x'></div>", ""},
      {"<DIV id='x'></DIV>", ""},
      {"<div></div>", "Tag '<div>' must have a 'id' attribute."},
      {"<div id='x' #d-key='k'></div>", ""},
      {"<d-Item></d-Item>", ""},
      {"<d-list></d-list>", "Tag '<d-list>' must have one of the following attributes: ''."},
      {"<d-list d-bind='all'></d-list>", ""},
  };
  expect_messages(cases, rules);
}

TEST(TagRulesCheck, CallerRulesNeverReplaceBuiltinOnes) {
  TagRulesMap rules;
  rules["d-if"].required_attrs = {{"other"}};
  // This entry would forbid "class", but the built-in rules for "d-component", which leave
  // attributes unchecked, are the ones used.
  rules["d-component"].allowed_attrs = std::vector<syntax_tree::AliasGroup>{};
  rules["d-if2"].required_attrs = {{"x"}};
  EXPECT_EQ(first_failure("<d-if cond='a'></d-if>", rules), "");
  EXPECT_EQ(first_failure("<d-component is='a' class='b'></d-component>", rules), "");
}

}  // namespace
}  // namespace dravo::template_parser
