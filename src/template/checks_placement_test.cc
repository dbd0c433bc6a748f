/*
 * Tests for the placement checks and for the attaching helpers. Most cases pair markup with the
 * message of the first failure it produces, and an empty message stands for markup that is
 * accepted. They run through the markup helpers, which build and check a whole tree. Some tests
 * instead build a node unchecked and call check_component_structure, check_attribute_values,
 * control_flow_key, contains_only_fills or attach_node directly. That lets them control the
 * placement, the target and the search state by hand.
 */
#include "template/checks_placement.h"

#include <gtest/gtest.h>

#include "template/checks_attribute_rules.h"
#include "template/checks_test_markup.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::Node;
using syntax_tree::StaticNamedSlot;
using syntax_tree::Template;
using testing::expect_messages;
using testing::first_failure;
using testing::MessageCase;
using testing::MarkupTree;
using testing::unchecked_node;

// Control-flow tags between a d-fill and its host are looked through, so a d-if alone at the root
// still has no host. The nearest other open tag is named in the message, so a div or a d-slot
// around the fill is reported by name. The d-element and d-component tags count as component hosts
// just like a d-card.
TEST(FillPlacement, InsideComponentsOnly) {
  const MessageCase cases[] = {
      {"<d-fill name='a'></d-fill>",
       "Tag '<d-fill>' must be inside a component tag (e.g., '<d-component>' or '<d-MyComp>')."},
      {"<d-if cond='c'><d-fill name='a'></d-fill></d-if>",
       "Tag '<d-fill>' must be inside a component tag (e.g., '<d-component>' or '<d-MyComp>')."},
      {"<d-card><d-if cond='c'><d-fill name='a'></d-fill></d-if></d-card>", ""},
      {"<d-card><div><d-fill name='a'></d-fill></div></d-card>",
       "Tag '<d-fill>' cannot be inside '<div>'. It must be inside a component tag (e.g., "
       "'<d-component>' or '<d-MyComp>')."},
      {"<d-card><d-slot><d-fill name='a'></d-fill></d-slot></d-card>",
       "Tag '<d-fill>' cannot be inside '<d-slot>'. It must be inside a component tag (e.g., "
       "'<d-component>' or '<d-MyComp>')."},
      {"<d-element is='x'><d-fill name='default'></d-fill></d-element>", ""},
      {"<d-component is='x'><d-fill name='a'/></d-component>", ""},
  };
  expect_messages(cases);
}

// On a plain element, names are compared without regard to case, so class and CLASS clash. On a
// component tag the comparison is exact, so title and Title are both accepted. class and style may
// appear beside their d- spellings on a div, while title, @click and any other attribute may not.
// On a component even d-class beside class is refused, and d-bind may repeat anywhere.
TEST(AttributeCombinations, DuplicatesAndLogicalNames) {
  const MessageCase cases[] = {
      {"<div class='a' CLASS='b'></div>",
       "Duplicate attribute 'CLASS' found. Each attribute name can only appear once (except "
       "'d-bind')."},
      {"<d-card title='a' Title='b'></d-card>", ""},
      {"<d-card title='a' title='b'></d-card>",
       "Duplicate attribute 'title' found. Each attribute name can only appear once (except "
       "'d-bind')."},
      {"<div class='a' d-class='b'></div>", ""},
      {"<div STYLE='a' d-style='b'></div>", ""},
      {"<div title='a' d-title='b'></div>",
       "Attributes 'title' and 'd-title' provide the same logical attribute 'title'. Choose one "
       "explicit spelling; use 'd-bind' for values supplied dynamically."},
      {"<div TITLE='a' d-title='b'></div>",
       "Attributes 'TITLE' and 'd-title' provide the same logical attribute 'title'. Choose one "
       "explicit spelling; use 'd-bind' for values supplied dynamically."},
      {"<d-card d-class='a' class='b'></d-card>",
       "Attributes 'd-class' and 'class' provide the same logical attribute 'class'. Choose one "
       "explicit spelling; use 'd-bind' for values supplied dynamically."},
      {"<d-card @click='a' d-@click='b'></d-card>", ""},
      {"<div @click='a' d-@click='b'></div>",
       "Attributes '@click' and 'd-@click' provide the same logical attribute '@click'. Choose one "
       "explicit spelling; use 'd-bind' for values supplied dynamically."},
      {"<div d-bind='a' d-bind='b'></div>", ""},
  };
  expect_messages(cases);
}

// Most tags are passed without comparing names; a repeated name must still
// be found wherever it stands among any number of others.
TEST(AttributeCombinations, FoundAmongManyAttributes) {
  // Each count puts that many filler attributes data-0, data-1 and so on between the two
  // attributes under test, so the pair is searched for across a varying distance.
  for (int others : {1, 4, 15, 16, 40}) {
    std::string attrs;
    for (int i = 0; i < others; ++i) attrs += " data-" + std::to_string(i) + "='v'";
    struct Case {
      std::string tag, first, last, message;
    };
    const Case cases[] = {
        {"div", "id='a'", "ID='b'",
         "Duplicate attribute 'ID' found. Each attribute name can only appear once (except "
         "'d-bind')."},
        {"d-card", "d-x='a'", "d-x='b'",
         "Duplicate attribute 'd-x' found. Each attribute name can only appear once (except "
         "'d-bind')."},
        {"d-card", "size='a'", "Size='b'", ""},
        {"div", "Href='a'", "d-href='b'",
         "Attributes 'Href' and 'd-href' provide the same logical attribute 'href'. Choose one "
         "explicit spelling; use 'd-bind' for values supplied dynamically."},
        {"d-card", "Href='a'", "d-href='b'", ""},
        {"div", "Style='a'", "d-style='b'", ""},
        {"div", "d-for='x in y'", "d-empty",
         "Cannot have both 'd-for' and 'd-empty' attributes on the same tag. Only one control "
         "flow attribute from the group [d-for, d-empty] is allowed."},
        {"div", "d-bind='a'", "d-bind='b'", ""},
    };
    for (const Case& c : cases) {
      // For others = 1 and the first case this builds "<div id='a' data-0='v' ID='b'></div>",
      // which must fail on 'ID'.
      const std::string markup =
          "<" + c.tag + " " + c.first + attrs + " " + c.last + "></" + c.tag + ">";
      // first_failure gives an empty string for accepted markup, which matches the empty expected
      // messages.
      EXPECT_EQ(testing::first_failure(markup), c.message) << markup;
    }
  }
}

// One attribute is allowed from each group, so d-if with d-for (two groups) passes. d-empty beside
// an if-group attribute gets its own message naming that attribute, whichever of the two comes
// first.
TEST(AttributeCombinations, ControlFlowAttributes) {
  const MessageCase cases[] = {
      {"<div d-if='a' d-else></div>",
       "Cannot have both 'd-if' and 'd-else' attributes on the same tag. Only one control flow "
       "attribute from the group [d-if, d-elif, d-else] is allowed."},
      {"<div d-for='x in xs' d-empty></div>",
       "Cannot have both 'd-for' and 'd-empty' attributes on the same tag. Only one control flow "
       "attribute from the group [d-for, d-empty] is allowed."},
      {"<li d-if='a' d-for='x in xs'></li>", ""},
      {"<li d-if='a' d-empty></li>",
       "Cannot have 'd-if' together with 'd-empty'. 'd-if' has higher priority and will wrap the "
       "content before 'd-empty'."},
      {"<li d-empty d-elif='a'></li>",
       "Cannot have 'd-elif' together with 'd-empty'. 'd-elif' has higher priority and will wrap "
       "the content before 'd-empty'."},
  };
  // The follow-up rule would refuse a d-empty or d-elif without predecessor;
  // the combination rules run before it.
  expect_messages(cases);
}

// An attribute with no value counts as empty, and for d-if a value of only whitespace does too.
// The static is and name of d-element, d-component, d-slot and d-fill must not be empty either, a
// single space included. An empty name on a plain div is not checked.
TEST(AttributeValues, EmptyValuesAndTemplateValues) {
  const MessageCase cases[] = {
      {"<div d-title=''></div>",
       "Dynamic attribute 'd-title' must have a non-empty value. Write 'title' for a static boolean "
       "attribute, or give it an expression: d-title=\"...\"."},
      {"<div d-title></div>",
       "Dynamic attribute 'd-title' must have a non-empty value. Write 'title' for a static boolean "
       "attribute, or give it an expression: d-title=\"...\"."},
      {"<div d-if=' '></div>", "'d-if' attribute must have a non-empty value."},
      {"<div d-bind></div>", "'d-bind' attribute must have a non-empty value."},
      {"<div d-if='a'></div><div d-else></div>", ""},
      {"<d-element is=' '></d-element>", "Tag '<d-element>' static 'is' must have a non-empty value."},
      {"<d-component is></d-component>",
       "Tag '<d-component>' static 'is' must have a non-empty value."},
      {"<d-slot name=''></d-slot>", "Tag '<d-slot>' static 'name' must have a non-empty value."},
      {"<d-card><d-fill name></d-fill></d-card>",
       "Tag '<d-fill>' static 'name' must have a non-empty value."},
      {"<div name=''></div>", ""},
  };
  expect_messages(cases);
}

// Marks the attribute `key` of the node's start tag as template-valued.
Node with_template_value(std::string_view markup, std::string_view key) {
  Node node = unchecked_node(markup);
  // Every alternative of the node variant holds a start_tag, so std::visit can return a reference
  // to its attrs and the change lands in `node` itself.
  auto& attrs = std::visit([](auto& v) -> auto& { return v.start_tag.attrs; }, node.variant);
  for (auto& attr : attrs) {
    // Keys are compared exactly, so the case given in each test case must match the markup, as
    // d-IS does.
    if (attr.key.content() == key) attr.kind = syntax_tree::HtmlAttrKind::Template;
  }
  return node;
}

// Calls check_attribute_values on the start tag alone, so only the value rules run. d-name on
// d-card passes because the expression rule covers only the listed tags. An empty d-title still
// reports the empty-value message even though it is marked as template-valued.
TEST(AttributeValues, TemplateValuesWhereExpressionsAreNeeded) {
  struct TemplateCase {
    std::string_view markup, key, message;
  };
  const TemplateCase cases[] = {
      {"<div d-bind='<b></b>'></div>", "d-bind",
       "'d-bind' must be an expression that resolves to a mapping; template values are not "
       "allowed."},
      {"<d-element is='x' d-IS='<b></b>'></d-element>", "d-IS",
       "'d-IS' on '<d-element>' must be an expression; template values are not allowed."},
      {"<d-component d-is='<b></b>'></d-component>", "d-is",
       "'d-is' on '<d-component>' must be an expression; template values are not allowed."},
      {"<d-slot d-name='<b></b>'></d-slot>", "d-name",
       "'d-name' on '<d-slot>' must be an expression; template values are not allowed."},
      {"<d-slot d-required='<b></b>'></d-slot>", "d-required",
       "'d-required' on '<d-slot>' must be an expression; template values are not allowed."},
      {"<d-fill d-name='<b></b>'></d-fill>", "d-name",
       "'d-name' on '<d-fill>' must be an expression; template values are not allowed."},
      {"<d-card d-name='<b></b>'></d-card>", "d-name", ""},
      {"<div d-title=''></div>", "d-title",
       "Dynamic attribute 'd-title' must have a non-empty value. Write 'title' for a static boolean "
       "attribute, or give it an expression: d-title=\"...\"."},
  };
  for (const TemplateCase& c : cases) {
    auto checked = check_attribute_values(with_template_value(c.markup, c.key).start_tag());
    // A passing check maps to "", the same convention the expected messages use.
    EXPECT_EQ(checked ? "" : checked.error().message, c.message) << c.markup;
  }
}

// Whitespace and {# #} comments may stand between a follow-up tag and its predecessor, but an
// expression or an HTML comment may not. The attribute form and the tag form chain with each
// other. d-empty needs d-for. A d-else that is first in its parent, or first at the root, reports
// that no previous tag was found.
TEST(FollowUpControlFlow, MustFollowItsPredecessor) {
  const MessageCase cases[] = {
      {"<d-if cond='a'></d-if>\n  {# note #}\n<d-else></d-else>", ""},
      {"<d-if cond='a'></d-if><d-elif cond='b'></d-elif><d-elif cond='c'></d-elif><d-else>"
       "</d-else>",
       ""},
      {"<div d-if='a'></div> <p d-elif='b'></p> <d-else></d-else>", ""},
      {"<d-if cond='a'></d-if>{{ x }}<d-else></d-else>",
       "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. Found other content in between."},
      {"<d-if cond='a'></d-if><!-- c --><d-else></d-else>",
       "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. Found other content in between."},
      {"<div><d-else></d-else></div>",
       "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. No previous tag found."},
      {"<d-if cond='a'></d-if><d-empty></d-empty>",
       "Tag '<d-empty>' must follow one of: <d-for>. Found '<d-if>' instead."},
      {"<d-for each='x in xs'></d-for><div d-empty></div>", ""},
      {"<d-for each='x in xs'></d-for><span></span><d-empty></d-empty>",
       "Tag '<d-empty>' must follow one of: <d-for>. Found '<span>' instead."},
      {"<d-else></d-else>",
       "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. No previous tag found."},
  };
  expect_messages(cases);
}

// The message names the later tag and the tag it follows, in either order. A control-flow tag may
// sit among fills only while its body holds just fills. In a body without fills, control flow and
// other tags mix freely.
TEST(FillGrouping, FillsAndControlFlowStayTogether) {
  const MessageCase cases[] = {
      {"<d-card><d-fill name='a'></d-fill><div></div></d-card>",
       "Tag '<div>' cannot follow '<d-fill>' here. '<d-fill>' (and control flow) tags must be "
       "grouped together, not mixed with other tags."},
      {"<d-card><div></div><d-fill name='a'></d-fill></d-card>",
       "Tag '<d-fill>' cannot follow '<div>' here. '<d-fill>' (and control flow) tags must be "
       "grouped together, not mixed with other tags."},
      {"<d-card><d-fill name='a'></d-fill><d-if cond='c'><d-fill name='b'></d-fill></d-if>"
       "<d-fill name='c'></d-fill></d-card>",
       ""},
      {"<d-card><d-fill name='a'></d-fill><d-if cond='c'>text</d-if></d-card>",
       "Control flow tag '<d-if>' is a sibling of '<d-fill>' but contains non-fill content. When "
       "mixed with '<d-fill>' tags, control flow tags must contain only '<d-fill>' or other control "
       "flow tags."},
      {"<d-card><d-if cond='c'><p></p></d-if><d-fill name='a'></d-fill></d-card>",
       "Control flow tag '<d-if>' is a sibling of '<d-fill>' but contains non-fill content. When "
       "mixed with '<d-fill>' tags, control flow tags must contain only '<d-fill>' or other control "
       "flow tags."},
      {"<div><p></p><d-if cond='c'>x</d-if><span></span></div>", ""},
  };
  expect_messages(cases);
}

// Here the failure belongs to the d-if that comes before the fill. Its span starts at 8, just
// after "<d-card>", and ends at 23, that is 8 plus the 15 characters of "<d-if cond='c'>".
TEST(FillGrouping, FailureOnPreviousSiblingIsPlacedThere) {
  auto built =
      MarkupTree("<d-card><d-if cond='c'><p></p></d-if><d-fill name='a'></d-fill></d-card>").build();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().start, 8u);   // the d-if start tag
  EXPECT_EQ(built.error().end, 23u);
}

// The tag name decides for a control-flow tag. Otherwise attributes are tried in the fixed order
// d-if, d-elif, d-else, d-for, d-empty, not in their markup order: d-else beats an earlier
// d-empty, and d-if beats an earlier d-for. The key D-if is not matched, so the result falls back
// to the tag name.
TEST(ControlFlowKey, TagNameThenAttributesInGroupOrder) {
  EXPECT_EQ(control_flow_key(unchecked_node("<d-else></d-else>")), "d-else");
  EXPECT_EQ(control_flow_key(unchecked_node("<div d-empty d-else></div>")), "d-else");
  EXPECT_EQ(control_flow_key(unchecked_node("<div d-for='x' d-if='a'></div>")), "d-if");
  EXPECT_EQ(control_flow_key(unchecked_node("<div D-if='a'></div>")), "div");
}

TEST(ContainsOnlyFills, BlankTextFillsAndNestedControlFlow) {
  // Builds without checks, so bodies that the placement rules would refuse can still be tested.
  auto body = [](std::string_view markup) {
    return MarkupTree(markup).unchecked().build().value().elements;
  };
  // An empty element list holds only fills. Blank text, U+3000 included, is ignored. Text two
  // control-flow levels deep, an expression, or a d-slot each make the result false.
  EXPECT_TRUE(contains_only_fills(body("")));
  EXPECT_TRUE(contains_only_fills(body(" \n<d-fill name='a'></d-fill>\u3000")));
  EXPECT_TRUE(contains_only_fills(body("<d-if cond='c'><d-fill/><d-else/></d-if>")));
  EXPECT_FALSE(contains_only_fills(body("<d-if cond='c'><d-for each='x'>x</d-for></d-if>")));
  EXPECT_FALSE(contains_only_fills(body("{{ x }}")));
  EXPECT_FALSE(contains_only_fills(body("<d-slot></d-slot>")));
}

// A d-slot declares one slot: "default" when it has no name. required is true or false from the
// static attribute, and absent when d-required is present. d-bind makes no declaration. With
// d-name and a later static name, the later name decides, but a lone d-name or a name with no
// value declares nothing.
TEST(AttachNode, DeclaresSlotsAndCollectsLists) {
  struct SlotCase {
    std::string_view markup;
    std::optional<std::string_view> name;  // absent: no declaration
    std::optional<bool> required;
  };
  const SlotCase cases[] = {
      {"<d-slot></d-slot>", "default", false},
      {"<d-slot name='head' required></d-slot>", "head", true},
      {"<d-slot required name='head' d-required='x'></d-slot>", "head", std::nullopt},
      {"<d-slot name='a' d-bind='b'></d-slot>", std::nullopt, std::nullopt},
      {"<d-slot d-name='x'></d-slot>", std::nullopt, std::nullopt},
      {"<d-slot d-name='x' name='late'/>", "late", false},
      {"<d-slot name></d-slot>", std::nullopt, std::nullopt},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(std::string(c.markup));
    Template target;
    Node node = unchecked_node(c.markup);
    // attach_node takes the node by value, so each case passes a copy and `node` stays usable.
    attach_node(node, {}, false, target);
    if (!c.name) {
      EXPECT_TRUE(target.slots.empty());
      continue;
    }
    ASSERT_EQ(target.slots.size(), 1u);
    EXPECT_EQ(target.slots[0].token.content(), *c.name);
    EXPECT_EQ(target.slots[0].required, c.required);
  }
  Template target;
  attach_node(unchecked_node("<d-slot></d-slot>"), {}, false, target);
  // The declared slot's token spans the start tag "<d-slot>", offsets 0 to 8, not the name
  // attribute.
  EXPECT_EQ(target.slots[0].token.start_index(), 0u);  // the start tag's span
  EXPECT_EQ(target.slots[0].token.end_index(), 8u);
}

// Slots are appended in this order: the node's own declaration, then the start-tag slots passed
// in, then the slots of its body. Comments and used variables move up to the target. The
// contains_fills argument is written onto the appended node.
TEST(AttachNode, OrderOfSlotsCommentsAndVariables) {
  Template target;
  Node node = unchecked_node("<d-slot name='own'><b></b></d-slot>");
  auto& with_body = std::get<Node::WithBody>(node.variant);
  with_body.body.slots.push_back(StaticNamedSlot{{"inner", 0, 0, {1, 1}}, false});
  with_body.comments.push_back({{"{# c #}", 0, 0, {1, 1}}, {" c ", 0, 0, {1, 1}}});
  with_body.used_variables.push_back({"v", 0, 0, {1, 1}});
  attach_node(node, {StaticNamedSlot{{"attr", 0, 0, {1, 1}}, true}}, true, target);
  ASSERT_EQ(target.slots.size(), 3u);
  EXPECT_EQ(target.slots[0].token.content(), "own");
  EXPECT_EQ(target.slots[1].token.content(), "attr");
  EXPECT_EQ(target.slots[2].token.content(), "inner");
  EXPECT_EQ(target.comments.size(), 1u);
  EXPECT_EQ(target.used_variables.size(), 1u);
  ASSERT_EQ(target.elements.size(), 1u);
  EXPECT_TRUE(std::get<Node::WithBody>(target.elements[0].node()->variant)
                  .contains_fills);
}

// Placed through the checks, a control-flow tag reports fills from its own
// elements and the control-flow tags among them.
TEST(CheckComponentStructure, PlacedBodiesReportFillsThroughControlFlow) {
  auto contains_fills = [](const Node& node) {
    return std::get<Node::WithBody>(node.variant).contains_fills;
  };
  auto body = [](const Node& node) -> const Template& {
    return std::get<Node::WithBody>(node.variant).body;
  };
  // card holds d-if, which holds d-for, which holds the fill, and a d-else follows the d-if. Each
  // control-flow tag on the way down reports fills, while the d-else beside them does not. Without
  // a fill, neither card nor its d-if reports one.
  Template with_fill = MarkupTree(
                           "<d-card><d-if cond='a'><d-for each='x'> <d-fill name='a'/></d-for>"
                           "</d-if><d-else></d-else></d-card>")
                           .build()
                           .value();
  const Node& card = *with_fill.elements[0].node();
  const Node& if_node = *body(card).elements[0].node();
  EXPECT_TRUE(contains_fills(card));
  EXPECT_TRUE(contains_fills(if_node));
  EXPECT_TRUE(contains_fills(*body(if_node).elements[0].node()));
  EXPECT_FALSE(contains_fills(*body(card).elements[1].node()));
  Template without = MarkupTree("<d-card><d-if cond='a'><p>x</p></d-if></d-card>").build().value();
  EXPECT_FALSE(contains_fills(*without.elements[0].node()));
  EXPECT_FALSE(contains_fills(*body(*without.elements[0].node()).elements[0].node()));
}

// Called on an unchecked node with body_placed left false, so the body itself is searched. A fill
// reached through control flow gives true. A fill inside a div is not reached and gives false, yet
// the check still passes.
TEST(CheckComponentStructure, ReportsWhetherTheBodyHoldsFills) {
  Template target;
  auto with_fill = check_component_structure(
      unchecked_node("<d-card><d-if cond='a'><d-fill name='x'/></d-if></d-card>"),
      {std::nullopt, &target}, {});
  ASSERT_TRUE(with_fill);
  EXPECT_TRUE(*with_fill);
  auto nested = check_component_structure(
      unchecked_node("<d-card><div><d-fill name='x'/></div></d-card>"), {std::nullopt, &target},
      {});
  ASSERT_TRUE(nested);
  EXPECT_FALSE(*nested);
}

}  // namespace
}  // namespace dravo::template_parser

namespace dravo::template_parser {
namespace {

TEST(FillGrouping, SearchForFillsResumesWhereItStopped) {
  syntax_tree::Template target =
      testing::MarkupTree("<div></div><d-if cond='a'></d-if><p></p>").unchecked().build().value();
  // The three elements hold no fill. After the first check the search has covered all three and
  // found nothing.
  FillSearch search;
  syntax_tree::Node node = testing::unchecked_node("<d-if cond='b'>x</d-if>");
  NodePlacement placement{std::nullopt, &target, &search};
  // A d-if with text is accepted here because no fill stands among its siblings.
  ASSERT_TRUE(check_component_structure(node, placement, {}));
  EXPECT_EQ(search.searched, 3u);
  EXPECT_FALSE(search.found);
  // A d-fill placed later is found from where the search stopped.
  target.elements.push_back({testing::unchecked_node("<d-fill name='a'/>")});
  // The same placement is reused, and with siblings left at its default every element of target
  // counts as a preceding sibling, the fill included.
  auto checked = check_component_structure(testing::unchecked_node("<p></p>"), placement, {});
  ASSERT_FALSE(checked);
  EXPECT_TRUE(search.found);
  EXPECT_EQ(checked.error().message,
            "Tag '<p>' cannot follow '<d-fill>' here. '<d-fill>' (and control flow) tags must be "
            "grouped together, not mixed with other tags.");
}

}  // namespace
}  // namespace dravo::template_parser

namespace dravo::template_parser {
namespace {

// A node made in its place is its target's last element: only the elements
// before it are its siblings, whatever the last element is.
TEST(NodePlacement, OnlyTheCountedElementsAreSiblings) {
  struct Case {
    const char* siblings;  // the target's elements before the node
    const char* node;      // also appended to the target
    const char* message;   // "" when the node is accepted
  };
  const Case cases[] = {
      {"<d-if cond='a'></d-if>", "<d-else></d-else>", ""},
      {"<p></p>", "<d-else></d-else>",
       "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. Found '<p>' instead."},
      {" ", "<d-else></d-else>",
       "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. No previous tag found."},
      {"<d-fill name='a'></d-fill>", "<d-fill name='b'></d-fill>", ""},
      {"<d-fill name='a'></d-fill>", "<p></p>",
       "Tag '<p>' cannot follow '<d-fill>' here. '<d-fill>' (and control flow) tags must be "
       "grouped together, not mixed with other tags."},
      {"<p></p>", "<d-fill name='a'></d-fill>",
       "Tag '<d-fill>' cannot follow '<p>' here. '<d-fill>' (and control flow) tags must be "
       "grouped together, not mixed with other tags."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.siblings) + " + " + c.node);
    syntax_tree::Template target =
        testing::MarkupTree(c.siblings).unchecked().build().value();
    // The node is appended to target itself, so it becomes the last element. siblings = before
    // keeps it from being counted as its own predecessor.
    const std::size_t before = target.elements.size();
    target.elements.push_back({testing::unchecked_node(c.node)});
    const syntax_tree::Node& node = *target.elements.back().node();
    FillSearch search;
    // fill_host is given as "d-card" so the host rule passes and a d-fill reaches the later
    // checks. A target holding only blank text leaves d-else with no previous tag.
    NodePlacement placement{std::string_view("d-card"), &target, &search, before};
    auto checked = check_component_structure(node, placement, {});
    // An empty expected message means the node must be accepted.
    if (*c.message == '\0') {
      EXPECT_TRUE(checked) << checked.error().message;
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().message, c.message);
    }
  }
}

}  // namespace
}  // namespace dravo::template_parser
