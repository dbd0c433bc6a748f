"""Caller tag rules through parse_template, and the published template constants."""
import pytest

from test_parse_template_helpers import failure, tp

TagRules = tp.TagRules


def message(source, rules):
    return failure(source, user_rules=rules)[0]


def expect(source, rules, expected):
    """`expected` is the failure message, or None when the source passes."""
    if expected is None:
        tp.parse_template(source, user_rules=rules)
    else:
        assert message(source, rules) == expected


CARD = {"d-card": TagRules(allowed_attrs=[["title", "d-title"], ["size"]],
                           required_attrs=[["title", "d-title"]])}


@pytest.mark.parametrize("source,expected", [
    ("<d-card title='a'></d-card>", None),
    ("<d-Card d-title='a' size='s'></d-Card>", None),       # looked up under the lowered name
    ("<d-card d-bind='props'></d-card>", None),              # d-bind may supply what is required
    ("<d-card title='a' @click='go()' x-on:key='k()' $d-props='p' #d-key='k'></d-card>", None),
    ("<d-card></d-card>",
     "Tag '<d-card>' must have one of the following attributes: 'title', 'd-title'."),
    ("<d-card size='s'></d-card>",
     "Tag '<d-card>' must have one of the following attributes: 'title', 'd-title'."),
    ("<d-card title='a' colour='red' shade='x'></d-card>",
     "Tag '<d-card>' can only have the following attributes: 'title', 'd-title', 'size'. Found "
     "invalid attributes: colour, shade."),
    # The tag's rules come before the duplicate rule.
    ("<d-card title='a' size='s' size='m'></d-card>",
     "Tag '<d-card>' must have only one of the attributes: size, but found multiple: size, size."),
])
def test_attribute_rules(source, expected):
    expect(source, CARD, expected)


def test_rule_lookup():
    div = {"div": TagRules(required_attrs=[["id"]])}
    assert message("<section><div></div></section>", div) == "Tag '<div>' must have a 'id' attribute."
    tp.parse_template("<DIV id='x'></DIV>", user_rules=div)
    # Keys with capitals never match; built-in rules are never replaced.
    tp.parse_template("<d-Card></d-Card>", user_rules={"d-Card": TagRules(required_attrs=[["x"]])})
    tp.parse_template("<d-if cond='a'></d-if>", user_rules={"d-if": TagRules(allowed_attrs=[])})
    # A misspelt built-in name misses the built-in table and meets the caller rules.
    assert message("<d-If></d-If>", {"d-if": TagRules(required_attrs=[["cond"]])}) == (
        "Reserved Dravo structural tags are lowercase. Write '<d-if>' instead of '<d-If>'.")
    # An empty alias group can never be satisfied.
    assert message("<d-x></d-x>", {"d-x": TagRules(required_attrs=[[]])}) == (
        "Tag '<d-x>' must have one of the following attributes: ''.")
    # No rules at all: anything goes.
    tp.parse_template("<d-free a b='1'><d-fill name='anything'/></d-free>")


SLOTS = {
    "d-card": TagRules(allowed_slots=["a", "b"], required_slots=["a", "b"]),
    "d-one": TagRules(allowed_slots=["a"]),
    "d-page": TagRules(required_slots=["default"]),
    "d-box": TagRules(required_slots=["a"]),
    "d-none": TagRules(allowed_slots=[]),
    "d-table": TagRules(slot_data_fields={"row": ["item", "index"], "empty": []}),
}


@pytest.mark.parametrize("source,expected", [
    ("<d-card><d-fill name='a'/><d-fill name='b'/></d-card>", None),
    ("<d-card><d-fill name='a'></d-fill></d-card>",
     "Tag '<d-card>' requires 2 slot(s), but only 1 <d-fill> tag(s) were provided."),
    ("<d-card><d-fill name='a'/><d-fill name='c'/></d-card>",
     "Tag '<d-card>' does not allow a slot named 'c'."),
    ("<d-card><d-fill name='a'/><d-fill d-name='n'/><d-fill d-bind='f'/></d-card>",
     "Tag '<d-card>' allows 2 slot(s), but 1 are statically filled and there are 2 additional "
     "dynamic fill(s) outside control flow. The dynamic fill(s) will either duplicate an "
     "existing slot or use a non-allowed name."),
    ("<d-card><d-fill name='a'/><d-fill d-name='n'/></d-card>", None),
    ("<d-card><d-for each='s in slots'><d-fill d-name='s'/></d-for></d-card>", None),
    ("<d-card>text</d-card>",
     "Tag '<d-card>' does not allow a 'default' slot, but body content was provided."),
    ("<d-one><d-fill name='a'/><d-fill name='a'/></d-one>",
     "Duplicate <d-fill> with name='a' found. Each fill name can only appear once."),
    ("<d-one><d-if cond='c'><d-fill name='a'/></d-if><d-else><d-fill name='a'/></d-else></d-one>",
     None),
    ("<d-none><d-fill name='a'/></d-none>", "Tag '<d-none>' does not allow a slot named 'a'."),
    ("<d-page>Hello</d-page>", None),
    ("<d-page> </d-page>",
     "Tag '<d-page>' requires 1 slot(s), but only 0 <d-fill> tag(s) were provided."),
    ("<d-box>Hello</d-box>", "Tag '<d-box>' must have a slot named 'a'."),
    ("<d-table><d-fill name='row' data='{ item, index as i }'>{{ item }}{{ i }}</d-fill></d-table>",
     None),
    ("<d-table><d-fill name='row' data='{ other }'>{{ other }}</d-fill></d-table>",
     "Slot 'row' on tag '<d-table>' does not expose a slot-data field named 'other'. Available "
     "fields: item, index."),
    ("<d-table><d-fill name='empty' data='{ x }'>{{ x }}</d-fill></d-table>",
     "Slot 'empty' on tag '<d-table>' does not expose a slot-data field named 'x'. This slot's "
     "declared data shape has no fields."),
    ("<d-table><d-fill name='row' data='r'>{{ r }}</d-fill></d-table>", None),
])
def test_slot_rules(source, expected):
    expect(source, SLOTS, expected)


def test_slot_data_failure_is_at_the_field():
    source = "<d-table><d-fill name='row' data='{ item, other }'>{{ other }}</d-fill></d-table>"
    start = source.index("other")
    assert failure(source, user_rules=SLOTS)[1:] == (start, start + 5)


def test_rules_are_copied_at_the_call():
    rules = {"d-card": TagRules(required_attrs=[["title"]])}
    with pytest.raises(SyntaxError):
        tp.parse_template("<d-card></d-card>", user_rules=rules)
    rules["d-card"] = TagRules()
    tp.parse_template("<d-card></d-card>", user_rules=rules)


def test_constants_agree_with_the_checks():
    for name in tp.RESERVED_TAG_NAMES:
        upper = name[:2] + name[2:].upper()
        assert failure(f"<{upper}></{upper}>")[0] == (
            f"Reserved Dravo structural tags are lowercase. Write '<{name}>' instead of '<{upper}>'.")
    for name in tp.HTML_VOID_ELEMENTS:
        t = tp.parse_template(f"<{name.upper()}><p></p>")
        assert len(t.elements) == 2
    structural = tp.STRUCTURAL_TAG_ATTRIBUTE_NAMES
    assert set(structural) == set(tp.RESERVED_TAG_NAMES)
    assert set(structural) - {"d-raw", "d-fill", "d-slot"} <= tp.DRAVO_DIRECTIVE_NAMES


def test_constants_are_read_only():
    for constant in (tp.HTML_VOID_ELEMENTS, tp.RESERVED_TAG_NAMES, tp.DRAVO_DIRECTIVE_NAMES):
        assert not hasattr(constant, "add")
    structural = tp.STRUCTURAL_TAG_ATTRIBUTE_NAMES
    with pytest.raises(TypeError):
        structural["d-new"] = frozenset()
    with pytest.raises(TypeError):
        del structural["d-if"]
    assert not hasattr(structural, "pop")
    assert type(structural["d-fill"]) is frozenset
